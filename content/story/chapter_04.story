# Chapter 4: Monday. Tomas explains; the player decides whether to trust him, to bring Nora, or,
# after a weekend of suspicion, to call the police; and Maya asks what everybody is hiding, in the
# same minute. Whether she was told changes her day.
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
        Tomas: Ada and I did not speak for eleven years. An argument about nothing, and then about everything. | id=Ch4_Tomas_Eleven
        Tomas: I wanted to leave the lake; she wanted me to stay. I went north to work on the ferries and I was too proud to write. Not a card. Not once. | id=Ch4_Tomas_North
        choice
            * Me: What did you do up north? | id=Ch4_Me_North menu="What did you do up north?"
                Tomas: Ferries. Twenty minutes across a fjord and twenty minutes back, forty times a day. I became very good at leaving and arriving. | id=Ch4_Tomas_Ferries
            * Me: Eleven years is a long time to be proud. | id=Ch4_Me_Proud menu="Eleven years is a long time."
                Tomas: It is. The first year it is pride. After that it is habit, then shame, and shame is very patient. | id=Ch4_Tomas_Shame
        Tomas: When she called me, that last autumn, I did not pick up. When I finally came back, the funeral had been over for a week. | id=Ch4_Tomas_Funeral ai=4
        Tomas: She left me one message. I have listened to it more times than I can count: "I have hidden a letter for you where the light comes in. Come home and find it." | id=Ch4_Tomas_Message
        Tomas: When the house went up for sale, I came to look one last time. I have slept in the boathouse since March. I light the stove so the pipes do not freeze. | id=Ch4_Tomas_Stove
        Tomas: And I have searched every window of this house. Every sill, every frame, every curtain. The light comes in through windows, I thought. | id=Ch4_Tomas_Windows
        Tomas: On Saturday morning I was taking her window apart upstairs when you arrived. Leo knocked, and I left the way I used to leave at sixteen: down the ivy. | id=Ch4_Tomas_Ivy
        Tomas: The bread was mine. Leo brings it. I am sorry about the bread. | id=Ch4_Tomas_Bread
        Thought: He apologised for the bread. Burglars don't apologise for the bread. | id=Ch4_Thought_Bread
        Tomas: The green coat in the hall is mine as well. She kept it on its hook for eleven years. I have not yet been able to put it on. | id=Ch4_Tomas_Coat
        choice
            * Me: Why not just knock on the front door and say who you are? | id=Ch4_Me_WhyNotKnock menu="Why not just knock?"
                Tomas: Because the last time I stood at that door, I said things to my mother that I cannot take back. | id=Ch4_Tomas_Door
                Tomas: A man who has been a coward for eleven years does not become brave on a Saturday morning because his niece has arrived with four friends and a great many snacks. | id=Ch4_Tomas_Coward
            * Me: Does Maya's mother know you're here? | id=Ch4_Me_SisterKnows menu="Does your sister know?"
                Tomas: No. I wrote to her in March. The letter came back unopened. I do not blame her. | id=Ch4_Tomas_Unopened
                Tomas: That is why she went silent when Maya said "T.". She knows exactly who T. is. | id=Ch4_Tomas_SheKnowsT
        Tomas: Berg across the lake is my oldest friend. Every summer I went to his farm for a week and watched this house across the water. I never crossed. Pride is a long swim. | id=Ch4_Tomas_Berg
        ZodiridPage: Zodirid here. A man you have never met says he is Maya's uncle, and he asks you to come to the boathouse. He may be telling the truth. He may not. | id=Ch4_Page_Trust
        choice
            * MeToZodirid: Trust him. Go to the boathouse. | id=Ch4_Page_Meet
                do player.trust += 1; AnalyticsChoiceMade("ch4_page", "trust")
                Me: I'll come. Ten o'clock? | id=Ch4_Me_TenOClock
                Tomas: Ten o'clock. The door sticks; lift it as you push. | id=Ch4_Tomas_AtTen
                Zodirid: Zodirid noticed: you went alone. Tomas will remember that. | id=Ch4_Zodirid_Alone no_delay
            * MeToZodirid: Go, but tell Nora everything and take her. | id=Ch4_Page_Help menu="Go, and take Nora."
                do AnalyticsChoiceMade("ch4_page", "help")
                Nora: You did the right thing telling me. I'm coming with you. | id=Ch4_Nora_Coming date=m31
                Nora: If he's lying, I drive. I have the keys and a very loud horn. | id=Ch4_Nora_Horn
                Tomas: Bring your friend, of course. I would worry if you did not. — T. | id=Ch4_Tomas_BringFriend
            * when player.suspicion >= 2: MeToZodirid: Call the police. Let them ask the questions. | id=Ch4_Page_Police menu="Call the police."
                do player.called_police = true; AnalyticsChoiceMade("ch4_page", "police")
                ZodiridPage: Zodirid here. You call the station in the village. A tired voice promises a car "before lunch". | id=Ch4_Page_Called
                -> Ch4_Police
        Tomas: This is what I see from her window at night. Your dock, and below it the lantern I keep lit for her. | id=Ch4_Tomas_Window date=h10m05 picture=window_inside seen
        if player.saw_photo
            Thought: The window from Maya's photo. I was right: someone was standing in it. | id=Ch4_Thought_Inside
        else
            Thought: The window from Maya's photo. It wasn't a coat. | id=Ch4_Thought_NotCoat
        Tomas: The photograph on the village page: that was Berg's, from his boat. I did not know anyone could see me. I am not as careful with the lights as Ada was. | id=Ch4_Tomas_Posted
        Tomas: But when I saw it, I hoped Maya would see it too. I did not know how else to ask her to come. | id=Ch4_Tomas_Hoped
        Tomas: Thank you for coming to the boathouse. You sat on my mother's old crate and you did not once look at the door. — T. | id=Ch4_Tomas_Crate date=m31

    dialogue Ch4_SameMinute
        Maya: Where ARE you?? Sam made pancakes shaped like the lake!! | id=Ch4_Maya_Where date=m40
        Maya: Nora says you "went for a walk". You don't go for walks. Nobody on this lake goes for walks except Leo. | id=Ch4_Maya_Walks
        Maya: Also Sam made the lake out of pancake and the boathouse out of a blueberry. Then he ate the boathouse. It felt like a sign. | id=Ch4_Maya_Blueberry
        Maya: You're being weird. Leo's being weird. EVERYONE is being weird. What is going on?? | id=Ch4_Maya_Weird
        Tomas: Will you tell her? | id=Ch4_Tomas_WillYou ai=2
        choice
            * Me: Maya, there's a man living in the boathouse. He's family. | id=Ch4_Me_TellMaya conversant=Maya menu="Tell her about the man in the boathouse."
                do player.told_maya = true; AnalyticsChoiceMade("ch4_tell", "maya")
                Maya: WHAT | id=Ch4_Maya_What
                Maya: Okay. Okay okay okay. Family?? Don't answer that, I'm coming down | id=Ch4_Maya_ComingDown
                Tomas: She knocked on the boathouse door. I could not open it. I asked her, through the door, to give me until tonight. | id=Ch4_Tomas_SheKnows
                Tomas: She said yes. She has her grandmother's voice. — T. | id=Ch4_Tomas_Voice ai=3
                Zodirid: Zodirid noticed: Maya knows. Her day will not be the same. | id=Ch4_Zodirid_Knows no_delay
            * Me: Maya, your uncle has been living in the boathouse. | id=Ch4_Me_AlmostTell conversant=Maya never_sent menu="Type out the truth... then delete it."
                do AnalyticsChoiceMade("ch4_tell", "almost")
                Thought: I can't. Not by text. Not like this. | id=Ch4_Thought_Cant
                Me: Nothing bad, I promise. Tonight at the dock I'll explain everything. | id=Ch4_Me_Explain conversant=Maya
                Maya: You'd better. I'm saving you the burnt pancake as a punishment | id=Ch4_Maya_Burnt
            * Me: Tell her yourself. Tonight, at the dock. | id=Ch4_Me_TellHerself conversant=Tomas menu="Tell her yourself."
                do player.trust += 1; AnalyticsChoiceMade("ch4_tell", "tomas")
                Tomas: You are right. Tonight, then. I will light the lantern. | id=Ch4_Tomas_Lantern
                Zodirid: Zodirid noticed: Tomas will remember that you left it to him. | id=Ch4_Zodirid_LeftIt no_delay
                Maya: Hello?? The pancakes are getting cold!! | id=Ch4_Maya_Hello
        do SaveGame()
        -> Ch4_Meeting

    # The police path: the player called the station; Tomas leaves before the car comes.
    dialogue Ch4_Police
        Tomas: Leo tells me a police car is coming. | id=Ch4_Police_Tomas date=h8m45 ai=5-2
        Tomas: I understand. A stranger in the boathouse, and a week of strange things: I would have called them too. | id=Ch4_Police_Understand
        Tomas: I will not be here when they come. Please do not blame Leo. He only brought bread. — T. | id=Ch4_Police_NotHere
        Tomas: The stove is lit and the pipes will not freeze. There is soup on the back ring. Tell Sam it needs salt; he will want to be useful. — T. | id=Ch4_Police_Soup
        Tomas: This is what I saw from her window every night. I do not think I will see it again. | id=Ch4_Police_Window date=h10m05 picture=window_inside seen
        Maya: <Player>?? There's a POLICE CAR outside. Why is there a police car outside?? | id=Ch4_Police_Maya date=h11m05
        choice
            * Me: Someone was living in the boathouse. I called them. | id=Ch4_Police_Me_Tell menu="I called them."
                Maya: Someone. In the boathouse. And you called the police before you told me?? | id=Ch4_Police_Maya_Before
                Maya: It's Grandma's house, <Player>. | id=Ch4_Police_Maya_Grandma
            * Me: I'll explain later. I promise. | id=Ch4_Police_Me_Later menu="I'll explain later."
                Maya: Later. Right. Everyone keeps saying later. | id=Ch4_Police_Maya_Later
        Maya: The officer says the boathouse is empty. A camp bed, a gas stove, a coat on a hook. And Grandma's old rowing boat is gone from the shore. | id=Ch4_Police_Empty
        Maya: He left soup on the stove, <Player>. Who runs from the police and leaves soup? | id=Ch4_Police_LeftSoup
        Maya: The officer asked if anything was missing. I said no. Then I looked at the hook by the front door. The green coat has gone. | id=Ch4_Police_CoatGone
        do SaveGame()

    dialogue Ch4_Meeting
        NotMaya: (the chat without Maya) | id=Ch4_NotMaya_Open
        if player.called_police
            Sam: UPDATE. the police came. the police went. the officer ate one of my pancakes | id=Ch4_Police_Sam date=h11m30
            Nora: Nobody's in trouble, he says. Because nobody's there. | id=Ch4_Police_Nora
            Leo: he rowed across in the dark. hes at Berg's | id=Ch4_Police_Leo ai=6-2
            Leo: you could have asked me first | id=Ch4_Police_LeoAsked ai=4-3
            Nora: Leo. You had eight months to tell us. | id=Ch4_Police_NoraMonths
            Leo: i know | id=Ch4_Police_LeoKnow ai=5-1
            Nora: His name is Tomas. He's Ada's son. Leo told me everything after the car left. We got it the wrong way round, all of us. | id=Ch4_Police_NoraName
        else
            Sam: UPDATE. I have seen the man. He is TALL. He has a BEARD. He fixed the boathouse door with a SPOON | id=Ch4_Sam_Update date=h11m30
            Nora: He has Ada's eyes. I checked against the old photo. | id=Ch4_Nora_Eyes
            Nora: Also, he made soup. It's good soup. I'm annoyed about it. | id=Ch4_Nora_Soup
            Leo: told you | id=Ch4_Leo_Told ai=1
            Leo: hes ok | id=Ch4_Leo_Ok ai=2
        Sam: so what now? the buyers come TOMORROW | id=Ch4_Sam_Tomorrow
        Nora: Facts, for the list. One: Ada hid a letter. Two: "where the light comes in". Three: it isn't in a window. Four: we have one night. | id=Ch4_Nora_Facts
        Sam: five: nobody has checked the biscuit tin. i'm just saying. Ada hid EVERYTHING in the biscuit tin | id=Ch4_Sam_BiscuitTin
        Nora: Checked it. Biscuits. Eleven years old. Sam ate one. | id=Ch4_Nora_Biscuits
        Nora: "Where the light comes in." He's done every window in this house. He showed me the screw holes. | id=Ch4_Nora_ScrewHoles
        choice
            * Me: We find Ada's letter. Tonight. | id=Ch4_Me_FindLetter menu="We find Ada's letter."
                do AnalyticsChoiceMade("ch4_plan", "letter")
                Nora: Fine. Not windows, then. We have until morning. | id=Ch4_Nora_TillMorning
            * Me: We get Maya and Tomas in the same place. | id=Ch4_Me_SameRoom menu="Get them in one place."
                do AnalyticsChoiceMade("ch4_plan", "reunion")
                if player.called_police
                    Nora: He's on the other side of the lake, and we sent a police car after him. One thing at a time. | id=Ch4_Nora_OtherSide
                else
                    Sam: a family reunion. I'm bringing SNACKS | id=Ch4_Sam_Snacks
        Leo: the lantern in the boathouse was hers. he lights it every night. like she did | id=Ch4_Leo_Lantern
        Sam: so we search the boathouse again? the bed, the stove, the window? | id=Ch4_Sam_SearchAgain
        Nora: He's searched all of it. Eight months, Sam. Whatever "where the light comes in" means, it's something only Ada would think of. Or one of us. | id=Ch4_Nora_OnlyAda
        Thought: Something only Ada would think of. Or one of the summer kids. | id=Ch4_Thought_OnlyUs
        if player.called_police
            Leo: not tonight though. nobody will light it tonight | id=Ch4_Leo_NotTonight ai=4-2
        elif player.told_maya
            Nora: And Maya knows there's someone. <Player> told her. Good. This chat is for planning now, not hiding. | id=Ch4_Nora_Planning
        else
            Nora: Then we keep this chat until tonight. Nobody tells Maya before the dock. Sam, that includes your face. | id=Ch4_Nora_Face
            Sam: my face is a VAULT | id=Ch4_Sam_Vault
        do GroupedConversationFinished(); SaveGame(); AnalyticsStepReached("410_MetTomas")

    dialogue Ch4_Afternoon
        if player.called_police
            Maya: I've been sitting on the dock for an hour looking at the other side of the lake. Berg's light is on. | id=Ch4_Police_Dock date=h16m10
            Maya: Leo told me. An uncle. Grandma had a son and nobody told me, and the first thing we did was send the police. | id=Ch4_Police_Uncle
            Maya: Then Mum called. I told her someone had been living here and that the police came. She asked one thing: "Was he tall?" Then she hung up. | id=Ch4_Police_Tall
            choice
                * Me: I'm sorry, Maya. I thought I was protecting you. | id=Ch4_Police_Me_Sorry menu="I'm sorry."
                    Maya: I know. That's the worst part. You were. | id=Ch4_Police_Maya_Were
                * Me: He hid for eight months. Anyone would have called. | id=Ch4_Police_Me_Anyone menu="Anyone would have called."
                    Maya: Maybe. Grandma wouldn't have. | id=Ch4_Police_Maya_Grandma2
        elif player.told_maya
            Maya: I've been sitting on the dock for an hour staring at the boathouse door. He said tonight. Through a door. | id=Ch4_Maya_Door date=h16m10
            Maya: He has a voice like Grandma's, <Player>. Slow. Like every word costs money. | id=Ch4_Maya_Voice
            Maya: Thank you for telling me. Everyone else keeps looking at me like I'm made of glass. | id=Ch4_Maya_ThankYou
            choice
                * Me: You're not glass. You're the most stubborn person on this lake. | id=Ch4_Me_Stubborn menu="You're not glass."
                    Maya: Second most. Apparently it runs in the family <sprite name=emoji/heart_eyes> | id=Ch4_Maya_RunsInFamily
                * Me: Wear a coat. It's freezing out there. | id=Ch4_Me_CoatToo menu="Wear a coat."
                    Maya: Yes MUM <sprite name=emoji/eye_roll> | id=Ch4_Maya_MumToo
        else
            Maya: I've been sitting on the dock for an hour. Everyone keeps looking at me like I'm made of glass. | id=Ch4_Maya_Dock date=h16m10
            Maya: Whatever it is, I'm glad it's you lot here with me. Weird week, best people <sprite name=emoji/heart_eyes> | id=Ch4_Maya_Glad
            choice
                * Me: Best people. Always. | id=Ch4_Me_Always
                    Maya: Always!! | id=Ch4_Maya_AlwaysToo
                * Me: Wear a coat. It's freezing out there. | id=Ch4_Me_Coat menu="Wear a coat."
                    Maya: Yes MUM <sprite name=emoji/eye_roll> | id=Ch4_Maya_Mum
        Maya: Also Sam just slipped off the dock. He's fine. The hot chocolate he was carrying is not. | id=Ch4_Maya_Jetty
        Nora: Plan for tonight. Blankets on the dock at nine. Torches. I'm bringing the first-aid kit, because Sam. | id=Ch4_Nora_Plan date=h16m30
        Nora: And <Player>: whatever happens out there, we stay together. Ada's rule, my version. | id=Ch4_Nora_Together
        Leo: thanks. for today | id=Ch4_Leo_Thanks date=h16m55 ai=4-2
        if player.called_police
            Leo: i know why you did it. i'd have done it too, if i hadnt known him. i still wish you hadnt | id=Ch4_Leo_WishHadnt
        else
            Leo: eight months ive been the only one who knew. its so much lighter with five | id=Ch4_Leo_Lighter
        choice
            * Me: You kept his secret well, Leo. | id=Ch4_Me_KeptWell menu="You kept it well."
                Leo: too well. i kept it from the people who could have helped | id=Ch4_Leo_TooWell
            * Me: No more secrets after tonight. | id=Ch4_Me_NoMore menu="No more secrets."
                Leo: no more secrets. i promise. a real promise this time | id=Ch4_Leo_RealPromise
        if player.called_police
            Zodirid: Zodirid here. A hard day, and you meant well. A gift all the same: <price-tag>Chapter34EndGift</price-tag> gold kisses. | id=Ch4_Zodirid_GiftHard no_delay
        else
            Zodirid: Zodirid here. You listened to a stranger today, and you were kind about it. A gift: <price-tag>Chapter34EndGift</price-tag> gold kisses. | id=Ch4_Zodirid_Gift no_delay
        do AddToHardCurrency("Chapter34EndGift", "chapter04_gift"); SaveGame()
        if player.called_police
            Tomas: I am across the water, at Berg's. I will not come back while there are questions. Look after her. — T. | id=Ch4_Police_Across date=h17m45
        else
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
