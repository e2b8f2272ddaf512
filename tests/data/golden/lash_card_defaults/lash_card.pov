//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
//By Corvane
//email: corvane@kestrin.invalid
#version 3.7;
global_settings { assumed_gamma 1.0 }
#include "lash_card.inc"
#include "colors.inc"
#include "skies.inc"
#include "textures.inc"
 
camera {
        location <1,0,0>
        look_at <-1,0,0>
        angle 15.13
        translate <5.2698892,0.5,0.5514628>
        rotate <0,0,0>
        rotate <0,45,0>
        rotate <0,0,0>
        scale 1
        }
//Key light
light_source {
              <0,0,0>
              color srgb <1,0.969,0.922>*1
              spotlight
              translate <0.9522555,3.9948868,-4.7206839>
              radius 12.07
              falloff 27.07
              point_at <0.5,0.5,0.25>
        }
//Fill light
light_source {
              <0,0,0>
              color srgb <0.851,0.902,1>*0.45
              spotlight
              translate <6.4758967,1.5580642,0.7937144>
              radius 22.07
              falloff 37.07
              point_at <0.5,0.5,0.25>
              shadowless
        }
 
//Assembled object that is contained in lash_card.inc
object{lash_card}
