//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
//By Corvane
//email: corvane@kestrin.invalid
#version 3.7;
global_settings { assumed_gamma 1.0 }
#include "mixed.inc"
#include "colors.inc"
#include "skies.inc"
#include "textures.inc"
 
camera {
        location <1,0,0>
        look_at <-1,0,0>
        angle 15.13
        translate <7.6977271,0.7182215,0.7071068>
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
              translate <1.1225525,5.7127799,-6.6158071>
              radius 11.81
              falloff 26.81
              point_at <0.5,0.75,0.5>
        }
//Fill light
light_source {
              <0,0,0>
              color srgb <0.851,0.902,1>*0.45
              spotlight
              translate <9.0384917,2.2290487,1.2470212>
              radius 21.81
              falloff 36.81
              point_at <0.5,0.75,0.5>
              shadowless
        }
 
//Assembled object that is contained in mixed.inc
object{mixed}
