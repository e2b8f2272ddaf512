//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
//By Corvane
//email: corvane@kestrin.invalid
#include "mixed.inc"
#include "colors.inc"
#include "skies.inc"
#include "textures.inc"
 
camera {
        orthographic
        location <1,0,0>
        look_at <-1,0,0>
        translate <0,0,0>
        rotate <0,0,0>
        rotate <0,0,0>
        rotate <0,0,0>
        scale 1.5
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
 
//Assembled object that is contained in mixed.inc
object{mixed}
