NAME          T
ROWS
 N  obj
 L  c1
COLUMNS
    x         obj       1.0        c1        1.0
RHS
    rhs       c1        4.0
FOOBAR
    x         x         2.0
ENDATA
