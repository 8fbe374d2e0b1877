# Chapter 3: Sunday in Ada's attic. Nora opens a second group chat, and a stranger writes.
package Chapter_03

flow Chapter_03
    Chapters: Sunday. Ada's attic has been waiting five summers. | id=Interlude_03 chapter=3 menu="Ada's Letters"
    dialogue Ch3_Attic
        Maya: Attic. Now. I found a box of Grandma's letters!! | id=Ch3_Maya_Attic date=h10m15 picture=lake_house_day
        # TODO photo attic_letters
        Nora: I'm making a second chat. Without Maya. | id=Ch3_Nora_NewChat
        NotMaya: (Nora opens a new chat) | id=Ch3_NotMaya_Open
        Nora: Leo. Talk. | id=Ch3_Nora_Talk
        Leo: not here | id=Ch3_Leo_NotHere ai=2-3
        do GroupedConversationFinished(); SaveGame()
        Tomas: You don't know me. I'm the one in the window. | id=Ch3_Tomas_First date=d1h0m40
        -> Interlude_04
