# Optimal - objective value 0.00000000
0 1
18 1
25 1
36 1
44 1
59 1
62 1
77 1
81 1
93 1
