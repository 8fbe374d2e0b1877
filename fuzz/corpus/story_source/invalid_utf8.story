# Speakers and variables every chapter uses.
package All_Time_Refs default
entity Leo "Leo" lines=NPC template=main
entity Me "You" lines=PC
entity Mind "Thoughts" lines=Thought
entity Chapters "Cha£pters" lines=Interlude

variables zidu
    bool met
    int visits
variables player
    bool rating
    int attempts = 1
    int gifts = 2
    string name = "Sam"
    bool rvadavailable
