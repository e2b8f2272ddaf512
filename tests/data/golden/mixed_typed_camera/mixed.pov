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
        angle 49.34
        translate <2.5,-1,0.50>
        rotate <0,0,30>
        rotate <0,-12.5,0>
        rotate <5,0,0>
        scale 0.8
        }
//NewLIGHT1
light_source {
              <0,0,0>
              color srgb <1,1,1>*1
              spotlight
              translate <1,1,1>
              radius 40
              falloff 70
              point_at <0,0,0>
        }
 
//A neutral backdrop, lighter towards the top of the picture
sky_sphere {
      pigment {
            function { min(1, max(0, y)) }
            color_map {
                  [0 color srgb <0.22,0.22,0.22>]
                  [1 color srgb <0.5,0.5,0.5>]
            }
            scale 0.6529278
            translate <0,-0.3264639,0>
        rotate <0,0,30>
        rotate <0,-12.5,0>
        rotate <5,0,0>
      }
     }
 
//Assembled object that is contained in mixed.inc
object{mixed}
