# Chapter 5: the last night at the lake, the letter, and one of two endings.
package Chapter_05

flow Chapter_05
    Chapters: The last night. Every light on the lake is on. | id=Interlude_05 chapter=5 menu="Lights on the Lake"
    dialogue Ch5_Dock
        Maya: Everyone to the dock. | id=Ch5_Maya_Dock date=h21m30
        if player.trust >= 4
            -> Ch5_Lights
        else
            -> Ch5_Lake

    dialogue Ch5_Lights
        Maya: Keep the lights on. | id=Ch5_Lights_End picture=lake_house_night
        # TODO photo lake_lights
        do UnlockAchievement("ending_lights"); SaveGame()
        end

    dialogue Ch5_Lake
        Maya: Let the lake keep it. | id=Ch5_Lake_End picture=lake_house_fog
        do UnlockAchievement("ending_lake"); SaveGame()
        end
