# Chapter 4: Monday, and the man in the window.
package Chapter_04

flow Chapter_04
    Chapters: Monday. Someone has been keeping the stove warm. | id=Interlude_04 chapter=4 menu="The Man in the Window"
    dialogue Ch4_Tomas
        Tomas: Good morning. I owe you an explanation. — T. | id=Ch4_Tomas_Morning date=h8m20
        ZodiridPage: Zodirid here. A stranger is in your friend's house. What do you do? | id=Ch4_Page_Trust
        choice
            * MeToZodirid: Hear him out. | id=Ch4_Page_HearOut
                do player.trust += 1
            * MeToZodirid: Call for help. | id=Ch4_Page_Help
        Tomas: Thank you for listening. | id=Ch4_Tomas_Thanks
        -> Interlude_05
