# Speakers and variables every chapter uses.
package All_Time_Refs default
entity Leo "Leo" lines=NPC template=main
entity Me "You" lines=PC
entity Mind "Thoughts" lines=Thought
entity Chapters "Chapters" lines=Interlude

variables zidu
    bool met
    int visits
variables player
    bool rating
    int attempts = 1
    int gifts = 2
    string name = "Sam"
    bool rvadavailable
flow Chapter_01
    Leo: Hi {player.name}! | id=Greeting ai=2-3 seen date=d1h8
    do player.attempts += 1; AnalyticsStepReached("010_Greeting")
    choice
        * Me: Yes | id=Yes menu="Yes!"
            do zidu.met = true
            Leo: Great. | id=Great
        * when player.attempts == 2: Me: Second try | id=SecondTry price=PremiumChap12Price locked
        * when player.attempts == 1: Me: Never | id=Never
        * Me: Who? | id=Who
            -> Explain
    Leo: After the choice | id=After
    hub Explain
    if zidu.met
        Leo: We met. | id=Met
    else
        Leo: We did not meet. | id=NotMet
    Chapters: Chapter two | id=ChapterTwo chapter=2.7
    -> Chapter_02
