package Chapter_01
entity Leo "Leo" lines=NPC
entity Me "You" lines=PC
variables p
    bool a
    bool b

flow F
    Leo: Hello
    Leo: A pipe \| in the text, and a key of its own   | key=Pipe.Text
    choice
        * Me: Yes | menu="Yes!"
        * when p.a || p.b: Me: Maybe
            Leo: Then maybe.
    Leo: Kept | id=Kept
    Leo: A line put in among lines that have their ids
    Leo: Next | id=F_007
