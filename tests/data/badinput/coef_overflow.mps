NAME          T
ROWS
 N  obj
 L  c1
COLUMNS
    x         obj       1.0        c1        1e400
RHS
    rhs       c1        4.0
ENDATA
