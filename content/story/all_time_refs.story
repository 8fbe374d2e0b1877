# Everyone who speaks in the story, and the variables the game itself reads or writes.
package All_Time_Refs default

entity Maya "Maya" lines=NPC template=main
entity Leo "Leo" lines=NPC template=supporting
entity Nora "Nora" lines=NPC template=supporting
entity Sam "Sam" lines=NPC template=supporting
entity Friends "Lake Crew" lines=NPC
entity Tomas "Tomas" lines=NPC template=supporting
entity NotMaya "Not Maya" lines=NPC
entity Me "You" lines=PC template=main
entity Thought "Thought" lines=Thought
entity Zodirid "Zodirid" lines=Thought
entity ZodiridPage "Zodirid" lines=Zodirid
entity ZodiridPopup "Zodirid" lines=Zodirid
entity MeToZodirid "You" lines=PC
entity Chapters "Chapters" lines=Interlude

variables player
    bool rating
    bool rvadavailable
    bool saw_photo
    int trust = 2
    string name = ""
    string old_name = ""
    bool told_maya
    int suspicion = 0
    bool cabin
    bool called_police
    # The first draft's, no longer used: kept so that its saves, which hold them, load as they are.
    bool knows_tomas
    bool has_letter
    int name_attempts = 1
