;This file has been created by Kestrin - Poser4 Object to POV/Moray Converter.
;By Corvane
;email: corvane@kestrin.invalid
version 1
IncludeFile 'lash_card.inc'
Name 'lash_card'
[lash_card:Vertices]
8
0 0 0 
1 0 0 
1 1 0 
0 1 0 
0 0 0.5 
1 0 0.5 
1 1 0.5 
0 1 0.5 
[lash_card:Edges]
8
0 1
1 2
2 3
3 0
4 5
5 6
6 7
7 4
[lash_card:Texture]
[lash_card:transforms]
Scale -1 1 1
Rot -90 0 0
Trans 0 0 0
[End]
