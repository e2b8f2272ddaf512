//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
//By Corvane
//email: corvane@kestrin.invalid
#include "negative.inc"
#include "colors.inc"
#include "skies.inc"
#include "textures.inc"
 
camera {
        location <1,0,0>
        look_at <-1,0,0>
        angle 15.13
        translate <5.411414,0.5762776,0.3138369>
        rotate <0,0,20>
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
 
//A neutral backdrop, lighter towards the top of the picture
sky_sphere {
      pigment {
            function { min(1, max(0, y)) }
            color_map {
                  [0 color rgb <0.22,0.22,0.22>]
                  [1 color rgb <0.5,0.5,0.5>]
            }
            scale 0.1987515
            translate <0,-0.0993757,0>
        rotate <0,0,20>
        rotate <0,45,0>
        rotate <0,0,0>
      }
     }
 
//Assembled object that is contained in negative.inc
object{negative}
