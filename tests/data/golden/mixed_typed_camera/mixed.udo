;This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
;By Corvane
;email: corvane@kestrin.invalid
version 1
IncludeFile 'mixed.inc'
Name 'mixed'
[mixed:Vertices]
9
0 0.25 0 
1 0.25 0 
0 1.25 0 
1 1.25 0 
0 0.25 1 
1 0.25 1 
0 1.25 1 
1 1.25 1 
0.5 1.75 0.5 
[mixed:Edges]
19
0 2
2 6
6 4
4 0
1 5
5 7
7 3
3 1
2 3
3 8
8 7
7 6
6 2
0 1
1 3
3 0
0 4
4 5
5 0
[mixed:Texture]
[mixed:transforms]
Scale -1 1 1
Rot -90 0 0
Trans 0 0 0
[End]
