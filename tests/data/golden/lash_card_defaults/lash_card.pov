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
        translate <6.5824261,0.379963,0.5501883>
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
              translate <1.0360091,4.6316398,-5.6777216>
              radius 10.94
              falloff 25.94
              point_at <0.5,0.5,0.25>
        }
//Fill light
light_source {
              <0,0,0>
              color srgb <0.922,0.941,1>*0.75
              spotlight
              translate <6.6879779,2.9503909,-2.6135904>
              radius 20.94
              falloff 35.94
              point_at <0.5,0.5,0.25>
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
 
//Assembled object that is contained in lash_card.inc
object{lash_card}
