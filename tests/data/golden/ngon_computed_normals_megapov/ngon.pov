//This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
//By Corvane
//email: corvane@kestrin.invalid
//MegaPOV 0.7 or higher required for this file
 
#version unofficial MegaPov 0.7;
#include "ngon.inc"
#include "colors.inc"
#include "skies.inc"
#include "textures.inc"
 
camera {
        location <1,0,0>
        look_at <-1,0,0>
        angle 15.13
        translate <9.6158483,0.0162493,-0.0794329>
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
 
//Assembled object that is contained in ngon.inc
object{ngon}
