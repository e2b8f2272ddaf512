;This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
;By Corvane
;email: corvane@kestrin.invalid
version 1
IncludeFile 'ngon.inc'
Name 'ngon'
[ngon:Vertices]
12
0 0 1 
0 0.5 0.866 
0 0.866 0.5 
0 1 0 
0 0.866 -0.5 
0 0.5 -0.866 
0 0 -1 
0 -0.5 -0.866 
0 -0.866 -0.5 
0 -1 0 
0 -0.866 0.5 
0 -0.5 0.866 
[ngon:Edges]
12
0 1
1 2
2 3
3 4
4 5
5 6
6 7
7 8
8 9
9 10
10 11
11 0
[ngon:Texture]
[ngon:transforms]
Scale -1 1 1
Rot -90 0 0
Trans 0 0 0
[End]
