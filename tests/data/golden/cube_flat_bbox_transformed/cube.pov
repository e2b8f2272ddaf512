//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
//By Corvane
//email: corvane@kestrin.invalid
#include "cube.inc"
#include "colors.inc"
#include "skies.inc"
#include "textures.inc"
 
camera {
        orthographic
        location <1,0,0>
        look_at <-1,0,0>
        translate <4.831421,-0.2275511,2.6786004>
        rotate <0,0,20>
        rotate <0,45,0>
        rotate <0,0,0>
        scale 0.86
        }
//NewLIGHT1
light_source {
              <100,0,0>
              color rgb <0.5,1,1>*1
              parallel
              point_at <-1,0,0>
              rotate <0,0,-30>
              rotate <0,-45,0>
              rotate <0,0,0>
        }
 
//Assembled object that is contained in cube.inc
object{_cube}
