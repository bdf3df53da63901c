NAME          T
ROWS
 N  obj
 L  c1
 L  c2
COLUMNS
    x         obj       1.0        c1        1.7976931348623157e308
    x         c1        1.7976931348623157e308
    y         c2        1.0
RHS
    rhs       c1        4.0
ENDATA
