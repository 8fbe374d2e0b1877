# Chapter 1: the drive to the lake house. Its interlude opens the chapter.
package Chapter_01

flow Chapter_01
    Chapters: Chapter 1 - The Lake House | id=Interlude_01 chapter=1 menu="The Lake House"
    dialogue Saturday
        Maya: We're outside. Bring a coat, it's freezing. | id=Ch1_Maya_Outside date=d1h6m55
        Sam: Sunrise on the road. Best part of any trip. | id=Ch1_Sam_Road picture=road_dawn
        Nora: Here it is. It looks smaller than I remember. | id=Ch1_Nora_House picture=lake_house_day
        Leo: Wait until tonight. | id=Ch1_Leo_Tonight picture=lake_house_night
        end
