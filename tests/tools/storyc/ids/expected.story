package Chapter_01
entity Leo "Leo" lines=NPC
entity Me "You" lines=PC
variables p
    bool a
    bool b

flow F
    Leo: Hello | id=F_001
    Leo: A pipe \| in the text, and a key of its own   | key=Pipe.Text id=F_002
    choice
        * Me: Yes | menu="Yes!" id=F_003
        * when p.a || p.b: Me: Maybe | id=F_004
            Leo: Then maybe. | id=F_005
    Leo: Kept | id=Kept
    Leo: A line put in among lines that have their ids | id=F_007b
    Leo: Next | id=F_007
