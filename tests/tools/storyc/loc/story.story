package Chapter_01
entity Maya "Maya" lines=NPC
entity Me "You" lines=PC

flow Maya_Night
    Maya: Are you awake? | id=Maya_Night_001
    choice
        * Me: Always. What's going on? | id=Maya_Night_002
        * Me: Barely. | id=Maya_Night_003
    Maya: Mum is keeping the house after all. | id=Maya_Night_004
    Maya: See you at the lake.\nBring a coat. | id=Maya_Night_005
