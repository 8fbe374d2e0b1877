# Chapter 5: the night before the buyers come. The letter is found where the light comes in, and how
# much the player trusted Tomas (player.trust, and whether Maya was told) decides the ending.
package Chapter_05
# The first outline's dialogue of this chapter, for saves made with it.
renamed Ch5_Dock -> Ch5_Lantern

flow Chapter_05
    Chapters: The night before the buyers. One light is on in the boathouse window. | id=Interlude_05 chapter=5 menu="Lights on the Lake"
    do AnalyticsStepReached("500_Chapter05Started")

    dialogue Ch5_Lantern
        Maya: I can't sit still. I've folded the same blanket four times. | id=Ch5_Maya_Blanket date=h20m30
        Maya: If T is real... if he's here... what do I even say to him? | id=Ch5_Maya_WhatSay
        choice
            * Me: Start with hello. The rest will come. | id=Ch5_Me_Hello menu="Start with hello."
                Maya: Hello. Okay. I can do hello. | id=Ch5_Maya_CanDoHello
            * Me: Ask him about Ada. He misses her too. | id=Ch5_Me_AskAda menu="Ask him about Ada."
                Maya: ...yeah. Yeah, that's a good one. | id=Ch5_Maya_GoodOne
        Tomas: I have lit the lantern, as she used to. I will be at the boathouse when you are all ready. — T. | id=Ch5_Tomas_Lit date=m50 ai=2-2
        Leo: hes been ironing the same shirt for an hour | id=Ch5_Leo_Shirt ai=2-2
        Leo: what if she hates him | id=Ch5_Leo_Hates never_sent ai=3-2
        Leo: see you at the dock | id=Ch5_Leo_SeeYou ai=1
        if player.told_maya
            Maya: You told me he'd be here. I'm still shaking. Stay next to me? | id=Ch5_Maya_Shaking
        else
            Maya: You've been weird all day and I'm AT the dock. Explain. Now. Please!! | id=Ch5_Maya_Explain
        Friends: (the Lake Crew chat) | id=Ch5_Crew_Open
        Maya: EVERYONE. Dock. Blankets. Now. The buyers come tomorrow, so tonight the lake is still ours and I want to remember it properly!! | id=Ch5_Maya_Dock date=h21m05
        Sam: BRINGING MARSHMALLOWS. AND THE GOOD CAMERA | id=Ch5_Sam_Marshmallows ai=1-1
        Nora: Bring a torch. The left side of the jetty is rotten. | id=Ch5_Nora_Torch
        Leo: coming | id=Ch5_Leo_Coming ai=1
        Maya: Grandma used to put a lantern in that window so we'd find our way back from the water... | id=Ch5_Maya_Grandma
        Maya: Where the light comes in. Oh. OH. | id=Ch5_Maya_Oh
        Thought: The lantern. It was never about the sun. | id=Ch5_Thought_Lantern
        do AnalyticsPremiumChoicePresented("ch5_lantern", "PremiumChap12Price")
        choice
            * Me: I'll climb up and open the lantern myself. | id=Ch5_Me_Climb price=PremiumChap12Price menu="Climb up to the lantern."
                do AnalyticsChoiceMade("ch5_lantern", "climb")
                Sam: <Player> IS CLIMBING THE BOATHOUSE. I'M FILMING THIS | id=Ch5_Sam_Filming
                Thought: The base of the lantern turns under my hand. There's paper folded inside. | id=Ch5_Thought_Paper
            * Me: Leo, you know that boathouse better than anyone. | id=Ch5_Me_AskLeo menu="Ask Leo."
                do AnalyticsChoiceMade("ch5_lantern", "leo")
                Leo: the base unscrews. she kept the matches in it | id=Ch5_Leo_Base ai=2
                Leo: wait. theres paper in there | id=Ch5_Leo_Paper ai=1
        Maya: It's her handwriting. | id=Ch5_Maya_Letter picture=ada_letter seen
        Maya: "To the summer kids, and to Tomas, my son, whom I should have called back." | id=Ch5_Maya_Reads ai=3
        Maya: Tomas?? I have an UNCLE?? | id=Ch5_Maya_Uncle
        Nora: You do. He's standing behind you. He brought soup. | id=Ch5_Nora_Behind
        Sam: I'm not crying. the lake got in my eyes | id=Ch5_Sam_NotCrying
        do player.has_letter = true; GroupedConversationFinished(); SaveGame()
        Maya: There's more. "This house is not for selling. It is for the summer kids, and for Tomas, for as long as they want it. Keep the lights on." | id=Ch5_Maya_More ai=3-2
        Thought: Keep the lights on. She wrote it for all of us. | id=Ch5_Thought_KeepLights
        do AnalyticsStepReached("510_LetterFound")
        # Trusting Tomas keeps the lights on; so does telling Maya the truth, when trust is close.
        if player.trust >= 4 || (player.trust >= 3 && player.told_maya)
            -> Ch5_Lights
        else
            -> Ch5_Lake

    dialogue Ch5_Lights
        Tomas: She wrote to me. Eleven years, and she wrote to me. Thank you for trusting me, <Player>. | id=Ch5_Lights_Tomas date=m40 ai=3
        Maya: I hugged him. I hugged a man I met ten minutes ago, and he cried, and then I cried, and Sam took a PHOTO | id=Ch5_Lights_Hug
        Friends: (the Lake Crew chat) | id=Ch5_Lights_Crew
        Sam: LANTERNS ON THE WATER!!! Tomas had a whole box of them | id=Ch5_Lights_Photo picture=lake_lights seen
        Sam: also Tomas makes better soup than me. I have accepted this | id=Ch5_Lights_Soup
        Nora: I called Maya's mother. She's coming tomorrow. Without the buyers. | id=Ch5_Lights_Nora
        Maya: Mum cried on the phone. She's coming to meet her brother. The house stays a house!! | id=Ch5_Lights_Stays
        Maya: He says Grandma kept his old room exactly the same. The one upstairs I wanted to show you on Saturday. | id=Ch5_Lights_Room
        if player.told_maya
            Maya: And <Player>? You told me first. I won't forget that. | id=Ch5_Lights_ToldFirst
        else
            Maya: And <Player>? You kept his secret from me. I'm still a tiny bit mad. A TINY bit. | id=Ch5_Lights_KeptSecret
        Maya: Every summer. All five of us. Six. Promise? | id=Ch5_Lights_Promise
        choice
            * Me: Every summer. | id=Ch5_Me_EverySummer
                Leo: every summer | id=Ch5_Lights_Leo ai=1
            * Me: Every single one. Even the freezing ones. | id=Ch5_Me_EveryOne menu="Even the freezing ones."
                Sam: ESPECIALLY the freezing ones. hot chocolate budget: unlimited | id=Ch5_Lights_Sam
        Zodirid: The end: "Keep the lights on". The lake house stays lit, and so do you all. | id=Ch5_Lights_End no_delay
        do GroupedConversationFinished()
        do UnlockAchievement("ending_lights"); AnalyticsStoryReached("ending_lights"); AnalyticsStepReached("590_EndingLights"); SaveGame()
        end

    dialogue Ch5_Lake
        Tomas: I read the letter over Maya's shoulder. It is more than I deserve. | id=Ch5_Lake_Tomas date=m40 ai=4
        Tomas: I think it is better that I go before morning. A family needs time, and I have taken enough of this one's. | id=Ch5_Lake_Go ai=3-2
        choice
            * Me: Stay. Please. | id=Ch5_Me_Stay
                Tomas: Not tonight. Another summer, perhaps. | id=Ch5_Lake_Perhaps ai=2
            * Me: Goodbye, Tomas. | id=Ch5_Me_Goodbye
                Tomas: Goodbye. Look after them for me. | id=Ch5_Lake_LookAfter ai=2
        Tomas: I have left the letter on the dock, under the lantern. It belongs to her. — T. | id=Ch5_Lake_Left
        Maya: He's gone. The little boat's gone too. | id=Ch5_Lake_Gone date=d1h6m40 picture=lake_house_fog seen
        Maya: Mum signed this morning. The house is sold. I thought I'd feel worse. I have her letter. I have all of you. | id=Ch5_Lake_Sold
        Maya: And I have his number now. He answered my first message in four minutes. Grandma would laugh at us both. | id=Ch5_Lake_Number
        Friends: (the Lake Crew chat) | id=Ch5_Lake_Crew
        Nora: We're still the summer kids. A house doesn't decide that. | id=Ch5_Lake_Nora
        Sam: same time next year. different lake. same snacks | id=Ch5_Lake_Sam
        Leo: he said thank you. to you <Player> | id=Ch5_Lake_Leo ai=3
        Zodirid: The end: "Let the lake keep it". The house is gone; the summer kids are not. | id=Ch5_Lake_End no_delay
        do GroupedConversationFinished()
        do UnlockAchievement("ending_lake"); AnalyticsStoryReached("ending_lake"); AnalyticsStepReached("590_EndingLake"); SaveGame()
        end
