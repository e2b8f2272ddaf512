//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
//By Corvane
//email: corvane@kestrin.invalid
#include "lash_card.inc"
#include "colors.inc"
#include "skies.inc"
#include "textures.inc"
 
camera {
        location <1,0,0>
        look_at <-1,0,0>
        angle 15.13
        translate <1,1,1>
        rotate <0,0,0>
        rotate <0,45,0>
        rotate <0,0,0>
        scale 1
        }
//NewLIGHT1
light_source {
              <0,0,0>
              color rgb <1,1,1>*1
              spotlight
              translate <1,1,1>
              radius 40
              falloff 70
              point_at <0,0,0>
        }
 
//Assembled object that is contained in lash_card.inc
object{lash_card}
