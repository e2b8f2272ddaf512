//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
//By Corvane
//email: corvane@kestrin.invalid
#version 3.7;
global_settings { assumed_gamma 1.0 }
#include "mixed.inc"
#include "colors.inc"
#include "skies.inc"
#include "textures.inc"
//define the XYZ axis icon for display
#declare axiso=union{
cylinder{ <0,0,0> <1,0,0>*1 0.1 texture {pigment { color red 1 green 0 blue 0 } } }
cylinder{ <0,0,0> <0,1,0>*1 0.1 texture {pigment { color red 0 green 1 blue 0 } } }
cylinder{ <0,0,0> <0,0,1>*1 0.1 texture {pigment { color red 0 green 0 blue 1 } } }
cone{ <1,0,0> 1*0.2 <1.5,0,0> 0 texture {pigment { color red 1 green 0 blue 0 } } }
cone{ <0,1,0> 1*0.2 <0,1.5,0> 0 texture {pigment { color red 0 green 1 blue 0 } } }
cone{ <0,0,1> 1*0.2 <0,0,1.5> 0 texture {pigment { color red 0 green 0 blue 1 } } }
}
 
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
//KEY
light_source {
              <0,0,0>
              color srgb <1,0.5,0>*1.5
              spotlight
              translate <0,0,0>
              radius 15
              falloff 45
              point_at <-1,0,0>
        }
//FILL
light_source {
              <100,0,0>
              color srgb <0,0,0>*0.25
              parallel
              point_at <-1,0,0>
              rotate <0,0,0>
              rotate <0,0,0>
              rotate <0,0,0>
              shadowless
        }
 
//Floor
plane{
      <0,1,0>,0
      texture{ pigment{color rgb <1,1,1> }} 
     }
 
//A clouded sky
sky_sphere { S_Cloud2 }
 
//Assembled object that is contained in mixed.inc
object{mixed}
object{ axiso }
