# Chapter 1: the drive to the lake house. Its interlude opens the chapter; the next one ends it.
package Chapter_01

flow Chapter_01
    Chapters: Saturday morning, on the road to the lake. | id=Interlude_01 chapter=1 menu="The Lake House"
    dialogue Saturday
        Maya: We're outside. Bring a coat, it's freezing. | id=Ch1_Maya_Outside date=d1h6m55
        choice
            * Me: Coming!
                Maya: Hurry, Nora is counting. | id=Ch1_Maya_Hurry
            * Me: Two minutes. | menu="Two minutes."
                Nora: One. | id=Ch1_Nora_One
        Sam: Sunrise on the road. Best part of any trip. | id=Ch1_Sam_Road picture=road_dawn
        Leo: did you tell her? | id=Ch1_Leo_Ask ai=1-2
        Thought: Tell her what? | id=Ch1_Thought
        Nora: Here it is. It looks smaller than I remember. | id=Ch1_Nora_House picture=lake_house_day
        Leo: Wait until tonight. | id=Ch1_Leo_Tonight picture=lake_house_night
        -> Interlude_02
