# Chapter 2: the first night at the lake house.
package Chapter_02

flow Chapter_02
    Chapters: The first night at the lake house. | id=Interlude_02 chapter=2 menu="The Boathouse"
    dialogue Night
        Nora: Who left the boathouse open? | id=Ch2_Nora_Open date=h23m40
        Sam: Not me. I was asleep by ten. | id=Ch2_Sam ai=1-2
        Maya: Leo? | id=Ch2_Maya_Leo
        -> Interlude_03
