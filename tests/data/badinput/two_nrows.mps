NAME          T
ROWS
 N  obj
 N  free
 L  c1
COLUMNS
    x         obj       1.0        c1        1.0
    x         free      3.0
RHS
    rhs       c1        4.0
ENDATA
