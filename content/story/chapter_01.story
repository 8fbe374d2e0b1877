# Chapter 1: the drive to the lake house. Its interlude opens the chapter.
package Chapter_01

flow Chapter_01
    Chapters: Chapter 1 - The Lake House | id=Interlude_01 chapter=1 menu="The Lake House"
    dialogue Saturday
        Maya: We're outside. Bring a coat, it's freezing. | id=Ch1_Maya_Outside date=d1h6m55
        end
