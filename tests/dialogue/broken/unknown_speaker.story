package Broken
entity Leo "Leo" lines=NPC
flow Broken
    Leoo: Hello?
