NAME          T
ROWS
 N  obj
 L  c1
COLUMNS
    x         obj       1.0        c1        1.0
    =         c9        = X + 1
    =         c9        = Y + 1
    y         obj       2.0        c1        1.0
RHS
    rhs       c1        4.0
ENDATA
