package P
entity A "A"
flow L
    A: x
    hub H
    -> H
