;This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
;By Corvane
;email: corvane@kestrin.invalid
version 1
IncludeFile 'negative.inc'
Name 'negative'
[negative:Vertices]
4
0 0 0 
0 0 1 
0 1 1 
0 1 0 
[negative:Edges]
9
0 1
1 2
2 0
0 2
2 3
3 0
0 3
3 2
2 0
[negative:Texture]
[negative:transforms]
Scale -1 1 1
Rot -90 0 0
Trans 0 0 0
[End]
