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
        translate <8.7750348,0.5770415,0.7071068>
        rotate <0,0,20>
        rotate <0,45,0>
        rotate <0,0,0>
        scale 1
        }
//Key light
light_source {
              <0,0,0>
              color srgb <1,0.969,0.922>*1
              spotlight
              translate <1.1859485,6.10497,-7.3404275>
              radius 11.22
              falloff 26.22
              point_at <0.5,0.75,0.5>
        }
//Fill light
light_source {
              <0,0,0>
              color srgb <0.922,0.941,1>*0.75
              spotlight
              translate <8.6460469,3.8855004,-3.298564>
              radius 21.22
              falloff 36.22
              point_at <0.5,0.75,0.5>
              shadowless
        }
 
//A neutral backdrop, lighter towards the top of the picture
sky_sphere {
      pigment {
            function { min(1, max(0, y)) }
            color_map {
                  [0 color srgb <0.22,0.22,0.22>]
                  [1 color srgb <0.5,0.5,0.5>]
            }
            scale 0.1987515
            translate <0,-0.0993757,0>
        rotate <0,0,20>
        rotate <0,45,0>
        rotate <0,0,0>
      }
     }
 
//Assembled object that is contained in mixed.inc
object{mixed}
