Short 3 3 0 1 t.bmp 1 0 0 0 0 0 0 1
0 1 2 0 0