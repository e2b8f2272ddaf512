;This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
;By Corvane
;email: corvane@kestrin.invalid
version 1
IncludeFile 'cube.inc'
Name '_cube'
[_cube:Vertices]
8
2 0 0
4 0 0
4 0 0.5
2 0 0.5
2 1 0
4 1 0
4 1 0.5
2 1 0.5
 
[_cube:Edges]
12
0 1
1 2
2 3
3 0
4 5
5 6
6 7
7 4
0 4
1 5
2 6
3 7
[_cube:Texture]
[_cube:transforms]
Scale -1 1 1
Rot -90 0 0
Trans 0 0 0
[End]
