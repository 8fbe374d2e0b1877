# Chapter 4: Monday. Tomas explains, the player decides whether to trust him, and Maya asks what
# everybody is hiding, in the same minute.
package Chapter_04
# Lines of the first outline of this chapter, for saves made with it.
renamed Ch4_Page_HearOut -> Ch4_Page_Meet
renamed Ch4_Tomas_Thanks -> Ch4_Tomas_AtTen
renamed Ch4_Tomas -> Ch4_Explain

flow Chapter_04
    Chapters: Monday. Someone has been keeping the stove warm. | id=Interlude_04 chapter=4 menu="The Man in the Window"
    do AnalyticsStepReached("400_Chapter04Started")

    dialogue Ch4_Explain
        Tomas: Good morning. I hope you slept more than I did. | id=Ch4_Tomas_Morning date=h8m20 ai=2-1
        Tomas: I owe you an explanation, and I would rather give it in daylight. | id=Ch4_Tomas_Owe
        Tomas: Ada and I did not speak for eleven years. An argument about nothing, and then about everything. | id=Ch4_Tomas_Eleven ai=5-2
        Tomas: When she called me, that last autumn, I did not pick up. When I finally came back, the funeral had been over for a week. | id=Ch4_Tomas_Funeral ai=4
        Tomas: Her last message said she had hidden a letter for me "where the light comes in". I have been looking for it ever since. | id=Ch4_Tomas_Message
        Tomas: When the house went up for sale, I came to look one last time. I have slept in the boathouse since March. I light the stove so the pipes do not freeze. | id=Ch4_Tomas_Stove ai=4-2
        Tomas: The bread was mine. Leo brings it. I am sorry about the bread. | id=Ch4_Tomas_Bread
        Thought: He apologised for the bread. Burglars don't apologise for the bread. | id=Ch4_Thought_Bread
        ZodiridPage: Zodirid here. A man you have never met says he is Maya's uncle, and he asks you to come to the boathouse. He may be telling the truth. He may not. | id=Ch4_Page_Trust
        choice
            * MeToZodirid: Trust him. Go to the boathouse. | id=Ch4_Page_Meet
                do player.trust += 1; AnalyticsChoiceMade("ch4_page", "trust")
                Me: I'll come. Ten o'clock? | id=Ch4_Me_TenOClock
                Tomas: Ten o'clock. The door sticks; lift it as you push. | id=Ch4_Tomas_AtTen
            * MeToZodirid: Call for help. Tell Nora everything. | id=Ch4_Page_Help
                do player.trust -= 1; AnalyticsChoiceMade("ch4_page", "help")
                Nora: You did the right thing telling me. I'm coming with you. | id=Ch4_Nora_Coming date=m31
                Nora: If he's lying, I drive. I have the keys and a very loud horn. | id=Ch4_Nora_Horn
                Tomas: Bring your friend, of course. I would worry if you didn't. — T. | id=Ch4_Tomas_BringFriend
        Tomas: This is what I see from the boathouse window at night. Your dock, and the candle I keep lit for her. | id=Ch4_Tomas_Window date=h10m05 picture=window_inside seen
        Thought: The same window as in the photo. From the inside. | id=Ch4_Thought_Inside
        Tomas: I was the shape in that photograph. I posted it. I hoped Maya would see it and come. I did not know how else to ask. | id=Ch4_Tomas_Posted ai=4-2

    dialogue Ch4_SameMinute
        Maya: Where ARE you?? Sam made pancakes shaped like the lake!! | id=Ch4_Maya_Where date=m40
        Maya: You're being weird. Leo's being weird. EVERYONE is being weird. What is going on?? | id=Ch4_Maya_Weird
        Tomas: Will you tell her? | id=Ch4_Tomas_WillYou ai=2
        choice
            * Me: Maya, there's a man living in the boathouse. | id=Ch4_Me_TellMaya conversant=Maya menu="Tell her about the man in the boathouse."
                do player.told_maya = true; AnalyticsChoiceMade("ch4_tell", "maya")
                Maya: WHAT | id=Ch4_Maya_What
                Maya: Okay. Okay okay okay. Is he dangerous?? Don't answer that, I'm coming down | id=Ch4_Maya_ComingDown
                Tomas: She knows, then. Good. I was never going to be brave enough. — T. | id=Ch4_Tomas_SheKnows
            * Me: Maya, your uncle has been living in the boathouse. | id=Ch4_Me_AlmostTell conversant=Maya never_sent menu="Type out the truth... then delete it."
                do AnalyticsChoiceMade("ch4_tell", "almost")
                Thought: I can't. Not by text. Not like this. | id=Ch4_Thought_Cant
                Me: Nothing bad, I promise. Tonight at the dock I'll explain everything. | id=Ch4_Me_Explain conversant=Maya
                Maya: You'd better. I'm saving you the burnt pancake as a punishment | id=Ch4_Maya_Burnt
            * Me: Tell her yourself. Tonight, at the dock. | id=Ch4_Me_TellHerself conversant=Tomas menu="Tell her yourself."
                do player.trust += 1; AnalyticsChoiceMade("ch4_tell", "tomas")
                Tomas: You are right. Tonight, then. I will light the lantern. | id=Ch4_Tomas_Lantern
                Maya: Hello?? The pancakes are getting cold!! | id=Ch4_Maya_Hello
        do SaveGame()

    dialogue Ch4_Meeting
        NotMaya: (the chat without Maya) | id=Ch4_NotMaya_Open
        Sam: UPDATE. I have seen the man. He is TALL. He has a BEARD. He fixed the boathouse door with a SPOON | id=Ch4_Sam_Update date=h11m30
        Nora: He has Ada's eyes. I checked against the old photo. | id=Ch4_Nora_Eyes
        Nora: Also, he made soup. It's good soup. I'm annoyed about it. | id=Ch4_Nora_Soup
        Leo: told you | id=Ch4_Leo_Told ai=1
        Leo: hes ok | id=Ch4_Leo_Ok ai=2
        Sam: so what now? the buyers come TOMORROW | id=Ch4_Sam_Tomorrow
        choice
            * Me: We help him find Ada's letter. Tonight. | id=Ch4_Me_FindLetter menu="We find Ada's letter."
                do AnalyticsChoiceMade("ch4_plan", "letter")
                Nora: Fine. "Where the light comes in." We have until morning. | id=Ch4_Nora_TillMorning
            * Me: We get Maya and Tomas in the same room. | id=Ch4_Me_SameRoom menu="Get them in one room."
                do AnalyticsChoiceMade("ch4_plan", "reunion")
                Sam: a family reunion. I'm bringing SNACKS | id=Ch4_Sam_Snacks
        Leo: he said the lantern in the boathouse was hers. she lit it every night we were out on the water | id=Ch4_Leo_Lantern ai=3-2
        Nora: Then we keep this chat until tonight. Nobody tells Maya before the dock. Sam, that includes your face. | id=Ch4_Nora_Face
        Sam: my face is a VAULT | id=Ch4_Sam_Vault
        do GroupedConversationFinished(); SaveGame(); AnalyticsStepReached("410_MetTomas")

    dialogue Ch4_Afternoon
        Maya: I've been sitting on the dock for an hour. Everyone keeps looking at me like I'm made of glass. | id=Ch4_Maya_Dock date=h16m10
        Maya: Whatever it is, I'm glad it's you lot here with me. Weird week, best people <sprite name=emoji/heart_eyes> | id=Ch4_Maya_Glad
        choice
            * Me: Best people. Always. | id=Ch4_Me_Always
                Maya: Always!! | id=Ch4_Maya_AlwaysToo
            * Me: Wear a coat. It's freezing out there. | id=Ch4_Me_Coat menu="Wear a coat."
                Maya: Yes MUM <sprite name=emoji/eye_roll> | id=Ch4_Maya_Mum
        Maya: Also Sam just slipped off the jetty. He's fine. The hot chocolate he was carrying is not. | id=Ch4_Maya_Jetty
        Zodirid: Zodirid here. You listened to a stranger today, and you were kind about it. A gift: <price-tag>Chapter34EndGift</price-tag> gold kisses. | id=Ch4_Zodirid_Gift no_delay
        do AddToHardCurrency("Chapter34EndGift", "chapter04_gift"); SaveGame()
        Tomas: Tonight at nine I will light the lantern, the way she did. Thank you, <Player>. — T. | id=Ch4_Tomas_Nine date=h17m45 ai=3
        do CheckIfRVAvailable()
        if player.rvadavailable
            Zodirid: Zodirid here. Long night ahead. Watch a short video and I'll put gold kisses in your pocket. | id=Ch4_Zodirid_Offer no_delay
            do AdPresented("EndChapterReward")
            choice
                * Me: Watch the video | id=Ch4_Me_Watch never_sent
                    do PlayAdFromFlow("EndChapterReward")
                * Me: Not now | id=Ch4_Me_NoVideo never_sent
        -> Interlude_05
