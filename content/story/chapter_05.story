# Chapter 5: the night before the buyers come. The letter is found where the light comes in, and
# three choices the player made decide the ending: calling the police in chapter 4 ("A Light Across
# the Water"); otherwise how often the player gave Tomas his chance (player.trust: glad he was
# warm, waiting for him to tell Maya, going alone, leaving the telling to him) and whether Maya was
# told ("Keep the Lights On" or "Let the Lake Keep It").
package Chapter_05
# The first outline's dialogue of this chapter, for saves made with it.
renamed Ch5_Dock -> Ch5_Lantern

flow Chapter_05
    Chapters: The night before the buyers. One light is on in the boathouse window. | id=Interlude_05 chapter=5 menu="Lights on the Lake"
    do AnalyticsStepReached("500_Chapter05Started")

    dialogue Ch5_Lantern
        if player.called_police
            Maya: The boathouse is dark. Five years of Grandma's rule, eight months of his, and tonight nobody lit it. | id=Ch5_Maya_Dark date=h20m30
            Maya: Leo has been standing at the end of the dock for an hour, looking at Berg's kitchen light across the water. | id=Ch5_Maya_LeoStanding
            choice
                * Me: Let's light it. For him. | id=Ch5_Me_LightIt
                    Maya: Yes. If he looks across the water, he should see it. | id=Ch5_Maya_IfHeLooks
                * Me: Maybe he doesn't want us to. | id=Ch5_Me_DoesntWant menu="Maybe he doesn't want us to."
                    Maya: It's not his to want. It's Grandma's rule. | id=Ch5_Maya_NotHis
            Maya: Mum texted. "Keys on the kitchen table tomorrow at nine." Nothing else. Not even a kiss at the end. | id=Ch5_Dark_MumText
            Maya: I wanted to tell her about him. I didn't know how you tell someone their brother was here all along and we chased him off. | id=Ch5_Dark_TellMum
        else
            Maya: I can't sit still. I've folded the same blanket four times. | id=Ch5_Maya_Blanket date=h20m30
            if player.told_maya
                Maya: He said nine. Through a door. I know he's family, I know he's in there. What do I even say to him? | id=Ch5_Maya_WhatSayTold
            else
                Maya: Nobody will tell me anything, so I worked it out myself. T. slept in that boathouse. T. lights Grandma's lantern. | id=Ch5_Maya_WorkedOut
                Maya: If T is real... if he's here tonight... what do I even say to him? | id=Ch5_Maya_WhatSay
            choice
                * Me: Start with hello. The rest will come. | id=Ch5_Me_Hello menu="Start with hello."
                    Maya: Hello. Okay. I can do hello. | id=Ch5_Maya_CanDoHello
                * Me: Ask him about Ada. He misses her too. | id=Ch5_Me_AskAda menu="Ask him about Ada."
                    Maya: ...yeah. Yeah, that's a good one. | id=Ch5_Maya_GoodOne
            Maya: Mum texted. "Keys on the kitchen table tomorrow at nine." Nothing else. Not even a kiss at the end. | id=Ch5_Maya_MumText
            Maya: Grandma used to say the lake keeps everything: our voices, the boats, the summers. I hope it kept some of her. | id=Ch5_Maya_LakeKeeps
            Tomas: I have lit the lantern, as she used to. I will be at the boathouse when you are all ready. — T. | id=Ch5_Tomas_Lit date=m50
            Tomas: I have also shaved, and then worried that she will not recognise me from the photograph. This is the kind of evening it is. — T. | id=Ch5_Tomas_Shaved
            choice
                * Me: She'll know you. She has your mother's eyes too. | id=Ch5_Me_KnowYou menu="She'll know you."
                    Tomas: Then we will recognise each other by the same eyes. Thank you. — T. | id=Ch5_Tomas_SameEyes
                * Me: Come as you are. That's enough. | id=Ch5_Me_AsYouAre menu="Come as you are."
                    Tomas: As I am. It has been a long time since that seemed enough. — T. | id=Ch5_Tomas_AsIAm
            Leo: hes been ironing the same shirt for an hour | id=Ch5_Leo_Shirt ai=2-2
            Leo: what if she hates him | id=Ch5_Leo_Hates never_sent ai=3-2
            Leo: see you at the dock | id=Ch5_Leo_SeeYou ai=1
            if player.told_maya
                Maya: You told me he'd be here. I'm still shaking. Stay next to me? | id=Ch5_Maya_Shaking
            else
                Maya: You've been weird all day and I'm AT the dock. Explain. Now. Please!! | id=Ch5_Maya_Explain
                Me: Ten more minutes. Then you'll understand everything, I promise. | id=Ch5_Me_TenMinutes
        Leo: can i tell you something. before the dock | id=Ch5_Leo_Before date=h20m58 ai=3-2
        Leo: the first time i found him, in march, he was sitting in the boathouse in the dark. no lantern. he said he didnt have the right to light it | id=Ch5_Leo_NoRight
        Leo: i lit it for him. i told him Ada's rule. he cried. i'd never seen a grown man cry | id=Ch5_Leo_Cried
        choice
            * Me: You did a good thing, Leo. | id=Ch5_Me_GoodThing menu="You did a good thing."
                Leo: i did a quiet thing. i'm not sure its the same | id=Ch5_Leo_QuietThing
            * Me: So that's why the lantern was lit every night. | id=Ch5_Me_WhyLit menu="That's why it was lit."
                Leo: every night since. he never missed one. not even the night you arrived | id=Ch5_Leo_NeverMissed
        Leo: every visit he asked if Maya was happy. i never knew what to say. i said she was busy | id=Ch5_Leo_Happy ai=2-2
        Friends: (the Lake Crew chat) | id=Ch5_Crew_Open
        Maya: EVERYONE. Dock. Blankets. Now. The buyers come tomorrow, so tonight the lake is still ours and I want to remember it properly!! | id=Ch5_Maya_Dock date=h21m05
        Sam: BRINGING MARSHMALLOWS. AND THE GOOD CAMERA | id=Ch5_Sam_Marshmallows ai=1-1
        Nora: Bring a torch. The left side of the dock is rotten. | id=Ch5_Nora_Torch
        Leo: coming | id=Ch5_Leo_Coming ai=1
        Sam: ok I'm here. I have: marshmallows, four blankets, a flask of hot chocolate, and my feelings | id=Ch5_Sam_Inventory
        Nora: Everyone sit on the right side. The right side. Sam. The RIGHT side. | id=Ch5_Nora_RightSide
        Sam: i brought Ada's radio from the boathouse. accordion station. for atmosphere. nora has not said no | id=Ch5_Sam_RadioDock
        Nora: I'm saving my no for something bigger. | id=Ch5_Nora_SavingNo
        Maya: Last night on the dock before strangers measure our windows. Say something true, everyone. | id=Ch5_Maya_SayTrue
        choice
            * Me: This dock is the best place I know. | id=Ch5_Me_BestPlace
                Sam: seconded. even the rotten side | id=Ch5_Sam_Seconded
            * Me: Ada would be furious we waited five years. | id=Ch5_Me_Furious menu="Ada would be furious."
                Nora: She'd have lit the stove and said nothing, which is worse. | id=Ch5_Nora_Worse
        Leo: sorry i took the bus | id=Ch5_Leo_Bus ai=3-2
        Maya: You're forgiven. You're always forgiven, Leo. That's the whole point of this dock. | id=Ch5_Maya_Forgiven
        if player.called_police
            Maya: Grandma's rule. Nobody sleeps in the dark on my lake. We're lighting it ourselves. | id=Ch5_Dark_Rule
            Sam: matches? anyone? i have marshmallows and no fire. this is a TRAGEDY | id=Ch5_Dark_Matches
            Leo: she kept them in the base. you unscrew it backwards. everyone forgets its backwards | id=Ch5_Dark_LeoBase
            Leo: wait. theres paper in there. folded small | id=Ch5_Dark_Paper ai=2-1
            Thought: Eight months he filled that lamp every night. He never needed the matches. He had his own. | id=Ch5_Dark_Thought
        else
            Maya: Grandma used to put a lantern in that window so we'd find our way back from the water... | id=Ch5_Maya_Grandma
            Maya: "Where the light comes in." Not a window. The lantern. The light we all came in by. Oh. OH. | id=Ch5_Maya_Oh
            Thought: The lantern. It was never about the sun. | id=Ch5_Thought_Lantern
            do AnalyticsPremiumChoicePresented("ch5_lantern", "PremiumChap12Price")
            choice
                * Me: I'll climb up and open the lantern myself. | id=Ch5_Me_Climb price=PremiumChap12Price menu="Climb up to the lantern."
                    do AnalyticsChoiceMade("ch5_lantern", "climb")
                    Sam: <Player> IS CLIMBING THE BOATHOUSE. I'M FILMING THIS | id=Ch5_Sam_Filming
                    Thought: The base of the lantern won't turn. Then I remember Leo's trick, and turn it backwards. There's paper folded inside. | id=Ch5_Thought_Paper
                * Me: Leo, you know that boathouse better than anyone. | id=Ch5_Me_AskLeo menu="Ask Leo."
                    do AnalyticsChoiceMade("ch5_lantern", "leo")
                    Leo: the base unscrews. backwards. she kept the matches in it | id=Ch5_Leo_Base ai=2
                    Leo: wait. theres paper in there | id=Ch5_Leo_Paper ai=1
        Maya: It's her handwriting. | id=Ch5_Maya_Letter picture=ada_letter seen
        Maya: "To the summer kids, and to Tomas, my son, whom I should have called sooner." | id=Ch5_Maya_Reads ai=3
        if player.called_police
            Maya: Tomas. I read his name in her handwriting before I ever heard his voice. | id=Ch5_Dark_Name
        elif player.told_maya
            Maya: Tomas. He has a name. Grandma wrote his name. | id=Ch5_Maya_Name
            Nora: He's standing behind you, Maya. He brought soup. | id=Ch5_Nora_BehindTold
        else
            Maya: Tomas?? I have an UNCLE?? | id=Ch5_Maya_Uncle
            Nora: You do. He's standing behind you. He brought soup. | id=Ch5_Nora_Behind
        Sam: I'm not crying. the lake got in my eyes | id=Ch5_Sam_NotCrying
        Nora: It's dated the week before she died. She climbed up to that lantern with a bad hip to hide it. Of course she did. | id=Ch5_Nora_Dated
        Nora: Seven rungs up that ladder. I've counted them. She did it on her own, in November, probably with the letter in her teeth. | id=Ch5_Nora_Rungs
        Leo: the last summer she asked me to carry the lantern up for her. i said later. i always said later | id=Ch5_Leo_Later
        Maya: Then next summer we carry it up together. No more later, Leo. | id=Ch5_Maya_NoMoreLater
        do GroupedConversationFinished(); SaveGame()
        if !player.called_police
            Tomas: Eight months I filled that lamp, every night. I never knew the base opened. She kept that trick for the summer kids. | id=Ch5_Tomas_Eight
        Maya: "Tomas, I kept your room and your coat and your boat. You were right to go north. I was only afraid the lake would be too quiet without you. It was." | id=Ch5_Maya_Quiet
        Maya: "I called you that autumn to say it, and you did not pick up, and I understood. We are both very good at silence. Let this be the end of it." | id=Ch5_Maya_Silence
        Maya: There's more. "This house is not for selling. It is for the summer kids, and for Tomas, for as long as they want it. Keep the lights on." | id=Ch5_Maya_More
        Thought: Keep the lights on. She wrote it for all of us. | id=Ch5_Thought_KeepLights
        Maya: At the bottom there's a drawing. Six little stick people on a dock, and a lantern. She counted him. She always counted him. | id=Ch5_Maya_Drawing
        choice
            * Me: Six. She was waiting for all of us. | id=Ch5_Me_Six menu="Six."
                Maya: All of us. Even the one who took eleven years. | id=Ch5_Maya_AllOfUs
            * Me: Read it again. Slowly. | id=Ch5_Me_ReadAgain
                Maya: I've read it four times. I'll read it forty. I'm keeping it in my coat, next to my heart, like in a terrible film. | id=Ch5_Maya_Forty2
        Maya: There's a P.S. for each of us. "Sam: the dock is not slippery. You are." | id=Ch5_Maya_PSSam
        Sam: RUDE. from beyond the grave. i love her so much | id=Ch5_Sam_PSRude
        Maya: "Nora: thank you for the list of my pills. I took them. Mostly." | id=Ch5_Maya_PSNora
        Maya: "Leo: the boathouse is yours whenever you need quiet. It always was." | id=Ch5_Maya_PSLeo
        Maya: "And <Player>: you always listened best. Make them come back." | id=Ch5_Maya_PSPlayer
        Maya: Five years ago she knew we'd all end up on this dock, reading this. | id=Ch5_Maya_SheKnew
        do AnalyticsStepReached("510_LetterFound")
        # The police call closes the door; otherwise the chances the player gave Tomas, and telling
        # Maya, decide whether he stays.
        if player.called_police
            -> Ch5_Dark
        elif player.trust >= 4 || (player.trust >= 3 && player.told_maya)
            -> Ch5_Lights
        else
            -> Ch5_Lake

    dialogue Ch5_Lights
        Tomas: She wrote to me. Eleven years of silence, and she wrote to me. | id=Ch5_Lights_Tomas date=m40 ai=3
        if player.told_maya
            Tomas: You told her this morning, and she still came down to the dock tonight. I did not dare hope for that. | id=Ch5_Lights_ToldHer
        else
            Tomas: You let me be the one to tell her. I nearly was not brave enough. | id=Ch5_Lights_LetMe
        Tomas: I am going to step out of the boathouse now. If my hands shake, please do not tell anyone. — T. | id=Ch5_Lights_StepOut
        Maya: He's coming out. | id=Ch5_Lights_Coming ai=1-1
        Maya: I can't talk out loud or I'll cry, so I'm texting you from two metres away | id=Ch5_Lights_TwoMetres
        Maya: He's got her eyes. Nora was right. He's holding the lantern like it might break | id=Ch5_Lights_Eyes
        choice
            * Me: Say hello. Just hello. | id=Ch5_Lights_Me_Hello menu="Just hello."
                Maya: I said hello. He said "Hello, Maya." He knows my NAME. Of course he knows my name | id=Ch5_Lights_Hello
            * Me: Go to him. We're right here. | id=Ch5_Lights_Me_GoToHim menu="Go to him."
                Maya: I'm going. My legs are doing it on their own | id=Ch5_Lights_Going ai=2-1
        Maya: I hugged him. I hugged a man I met ten seconds ago, and he smells like woodsmoke and Grandma's soap | id=Ch5_Lights_Hug
        Tomas: She hugged me. Nobody has hugged me in eleven years. Forgive the spelling, I cannot see the keys. — T. | id=Ch5_Lights_Hugged
        Maya: He said "you have her laugh" and then apologised for saying it, and then I laughed, and now we're both a mess. Sam is filming the lake so he doesn't have to film us. | id=Ch5_Lights_Laugh
        Maya: He asked if he could sit on the dock. HIS dock. He asked ME. | id=Ch5_Lights_AskedMe
        Maya: He remembers everything. The third plank. The biscuit tin. The stove before the coffee. He used to sit on the boathouse roof to watch her swim. | id=Ch5_Lights_Remembers
        Maya: We're sitting at the end with our feet over the water, like Grandma used to. He says she did it in every weather, even in November. | id=Ch5_Lights_Feet
        Tomas: She asked me about the ferries, then about her grandmother, then about the ferries again, to give me time. She is very kind, your friend. — T. | id=Ch5_Lights_Kind
        choice
            * Me: She is. She gets it from Ada. | id=Ch5_Lights_Me_FromAda menu="She gets it from Ada."
                Tomas: She does. So, I think, do all of you. — T. | id=Ch5_Lights_AllOfYou ai=3-1
            * Me: Ask her about the summers. She'll talk all night. | id=Ch5_Lights_Me_Summers menu="Ask her about the summers."
                Tomas: I did. I have heard about Sam and the dock. All four times. — T. | id=Ch5_Lights_FourTimes
        Tomas: Leo has come to sit with us. He has not said a word. He keeps filling my cup. I think that is how he says things. — T. | id=Ch5_Lights_Cup
        Friends: (the Lake Crew chat) | id=Ch5_Lights_Crew
        Sam: LANTERNS ON THE WATER!!! Tomas had a whole box of them | id=Ch5_Lights_Photo picture=lake_lights seen
        Sam: he's been making them since MARCH. "for the day she came", he says. i'm fine. i'm FINE | id=Ch5_Lights_SinceMarch
        Nora: Things that are true tonight. One: he made soup. Two: Maya hasn't let go of his sleeve. Three: I'm not crying, it's the cold. | id=Ch5_Lights_NoraList
        Leo: eight months of keeping quiet. for this. worth it | id=Ch5_Lights_LeoWorth ai=3-1
        Sam: also Tomas makes better soup than me. I have accepted this | id=Ch5_Lights_Soup
        if player.cabin
            Sam: and he has NEVER BEEN IN A HOT TUB. the Lindqvist cabin. tonight. we fix this | id=Ch5_Lights_Tub
        Nora: I called Maya's mother. She's coming tomorrow. Without the buyers. | id=Ch5_Lights_Nora
        Nora: She asked me three times if it was really him. The third time, I put him on the phone. They didn't say anything for a whole minute. Then they both said "sorry" at the same time. | id=Ch5_Lights_Phone
        Maya: Mum cried on the phone. She's coming to meet her brother. She said "tell him the kettle still whistles", and he laughed until he cried. | id=Ch5_Lights_Stays
        Maya: The house stays a house!! | id=Ch5_Lights_StaysHouse
        Maya: He showed me Ada's room. The window he took apart looking for her letter: he put back every single screw. | id=Ch5_Lights_Room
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
        do GroupedConversationFinished()
        Tomas: The kettle does still whistle. I put it on twice tonight, only to hear it. — T. | id=Ch5_Lights_Kettle
        Tomas: Maya has asked me to teach her to sail. In November. I said it was madness. She said her grandmother swam in November. I have no answer to that. — T. | id=Ch5_Lights_Sail
        Tomas: The lantern is lit. Nobody sleeps in the dark on her lake. Goodnight, <Player>. — T. | id=Ch5_Lights_Goodnight seen
        Zodirid: The end: "Keep the Lights On". The lake house stays lit, and so do you all. | id=Ch5_Lights_End no_delay
        do GroupedConversationFinished()
        do UnlockAchievement("ending_lights"); AnalyticsStoryReached("ending_lights"); AnalyticsStepReached("590_EndingLights"); SaveGame()
        do ReachEnding("lights")
        end

    dialogue Ch5_Lake
        Tomas: I read the letter over Maya's shoulder. It is more than I deserve. | id=Ch5_Lake_Tomas date=m40 ai=4
        if player.told_maya
            Tomas: You told her, and she came, and she looked at me as if I were a ghost. Perhaps I am, a little. | id=Ch5_Lake_Ghost
        else
            Tomas: She did not know I existed until a piece of paper told her. That is my doing, not yours. | id=Ch5_Lake_Paper
        Tomas: I think it is better that I go before morning. A family needs time, and I have already taken eleven years of this one's. | id=Ch5_Lake_Go
        choice
            * Me: Stay. Please. | id=Ch5_Me_Stay
                Tomas: Not tonight. Another summer, perhaps. | id=Ch5_Lake_Perhaps ai=2
            * Me: Goodbye, Tomas. | id=Ch5_Me_Goodbye
                Tomas: Goodbye. Look after them for me. | id=Ch5_Lake_LookAfter ai=2
        Tomas: Maya asked me about the ferries and about her grandmother, and I answered like a man reading a timetable. I do not know how to be an uncle yet. | id=Ch5_Lake_Timetable
        Tomas: She asked whether I was angry with her mother. I said no: I am the one who needs forgiving, and I do not know how to ask. She said: "You write it down. That's what we do in this family, apparently." — T. | id=Ch5_Lake_WriteItDown
        Maya: He's sitting at the end of the dock with the lantern. He won't come in. He says the house is ours tonight. | id=Ch5_Lake_EndOfDock
        choice
            * Me: Go and sit with him. | id=Ch5_Me_SitWithHim
                Maya: I did. We didn't say much. He told me the names of the stars Grandma taught him. They're the names she taught me. | id=Ch5_Lake_Stars
            * Me: Let him be, tonight. | id=Ch5_Me_LetHimBe menu="Let him be."
                Maya: I took him a blanket. He said thank you as if it were a great gift. Maybe it was. | id=Ch5_Lake_Blanket
        Sam: i gave him the last marshmallow. he held it like he didn't know what it was for. then he ate it very seriously | id=Ch5_Lake_Marshmallow
        Nora: He asked to see my list. The one about the house. He read it twice, gave it back and said: "You missed one. He was afraid." | id=Ch5_Lake_NoraList
        Tomas: I have left Ada's key on the dock, under the lantern, with the postcard. They belong to the house. — T. | id=Ch5_Lake_Left
        Tomas: The lantern has oil until morning. After that it is yours to keep lit, or not. She would want you to choose. — T. | id=Ch5_Lake_Oil
        Maya: He's gone. The little boat's gone too. | id=Ch5_Lake_Gone date=d1h6m40 picture=lake_house_fog seen
        Maya: He left the key and the postcard under the lantern. The lantern was still lit. | id=Ch5_Lake_StillLit
        Maya: The buyers came at nine and measured the windows. Mum signs on Friday, like she said. I thought I'd feel worse. I have her letter. I have all of you. | id=Ch5_Lake_Sold date=h9m50
        Maya: Mum called at eight. I told her everything. She didn't hang up. She cried, and then she asked what he looks like now. | id=Ch5_Lake_MumCalled
        Maya: I said: like Grandma, when she was pretending not to worry. | id=Ch5_Lake_LikeGrandma
        Maya: And I have his number now. He answered my first message in four minutes. Grandma would laugh at us both. | id=Ch5_Lake_Number
        Maya: His first message: "Good morning, Maya. The ferry is late. I have nothing else to report, but I wanted to practise writing to you." | id=Ch5_Lake_FirstMessage
        Maya: I sent back a list of everything he missed. It's very long. Nora helped. He says he'll read one thing a day, so it lasts. | id=Ch5_Lake_Missed
        Maya: He's going north again, to the ferries. He says he'll write. Real letters, with stamps. | id=Ch5_Lake_Stamps
        choice
            * Me: Then write back. Every one. | id=Ch5_Me_WriteBack
                Maya: Every one. With stamps. Grandma would approve of the stamps. | id=Ch5_Lake_Approve
            * Me: Invite him next summer. | id=Ch5_Me_Invite menu="Invite him next summer."
                Maya: I already did. He said "we will see". Which, in our family, apparently means yes. | id=Ch5_Lake_WeWillSee
        Friends: (the Lake Crew chat) | id=Ch5_Lake_Crew
        Nora: We're still the summer kids. A house doesn't decide that. | id=Ch5_Lake_Nora
        Sam: same time next year. different lake. same snacks | id=Ch5_Lake_Sam
        Sam: he sent me a photo of the ferry. no caption. just the ferry. i think it means he misses us | id=Ch5_Lake_Ferry
        Leo: i'm going north in the spring. to see the ferries. he says i can ride across forty times a day if i want | id=Ch5_Lake_North ai=2-2
        Leo: he said thank you. to you <Player> | id=Ch5_Lake_Leo ai=3
        Leo: and he left the lantern lit. first thing i saw this morning, from the window. still burning | id=Ch5_Lake_StillBurning
        Maya: Then someone has to keep it lit until Friday. I'm taking the first night. | id=Ch5_Lake_FirstNight
        Zodirid: The end: "Let the Lake Keep It". The house is gone; the summer kids are not. | id=Ch5_Lake_End no_delay
        do GroupedConversationFinished()
        do UnlockAchievement("ending_lake"); AnalyticsStoryReached("ending_lake"); AnalyticsStepReached("590_EndingLake"); SaveGame()
        do ReachEnding("lake")
        end

    dialogue Ch5_Dark
        Maya: Leo gave me his number. I'm sending him a photo of the letter. | id=Ch5_Dark_Sending date=m40
        choice
            * Me: Tell him we're sorry. I'm sorry. | id=Ch5_Dark_Me_Sorry menu="Tell him I'm sorry."
                Maya: I wrote "we're sorry". All of us. It's true. | id=Ch5_Dark_Maya_Sorry
            * Me: Tell him the lantern is lit. | id=Ch5_Dark_Me_Lit
                Maya: I wrote "the lantern is lit". Nothing else. Grandma would have written that. | id=Ch5_Dark_Maya_Lit
        Tomas: I have read it. Berg's wife lent me her glasses. — T. | id=Ch5_Dark_Read date=m58
        Tomas: I read it twice. The second time, Berg went out to see to the cows, which is what Berg does instead of saying anything. — T. | id=Ch5_Dark_Twice
        Tomas: You were right to be careful, and I was wrong to hide. A stranger in the dark is a stranger, whoever his mother was. | id=Ch5_Dark_Right
        Tomas: Berg says I should have knocked on the door on Saturday. Then he says nothing for an hour, and then he says it again. He is right both times. — T. | id=Ch5_Dark_Knocked
        Tomas: I will not come back. Not this winter. The house is my sister's, and the letter belongs to the summer kids. — T. | id=Ch5_Dark_NotBack
        Tomas: Tell Maya the letter is hers. And tell her I kept her grandmother's lantern lit for eight months. That will have to be my letter to her, for now. — T. | id=Ch5_Dark_MyLetter
        choice
            * Me: Come back. Even for one day. | id=Ch5_Dark_Me_Come
                Tomas: Perhaps. One summer. If the lantern is still lit. — T. | id=Ch5_Dark_Perhaps
            * Me: I'm sorry, Tomas. | id=Ch5_Dark_Me_SorryTomas
                Tomas: Do not be. You looked after them. That is what she asked of me, once. — T. | id=Ch5_Dark_LookedAfter
        Tomas: I am wearing the green coat. I took it from the hook when I left. It is the only thing I took, and I hope Maya will forgive me for it. — T. | id=Ch5_Dark_GreenCoat
        Tomas: I take the evening train tomorrow. From the train, between the hills, you can see the lake for one minute. I will look for the lantern. If it is lit, I will know that I may write. — T. | id=Ch5_Dark_Train
        Friends: (the Lake Crew chat) | id=Ch5_Dark_Crew
        Nora: The lantern is lit. We did it ourselves. Maya struck the match. | id=Ch5_Dark_Struck
        Maya: My hands were shaking so much that Leo had to hold the box. Grandma would have laughed at me. Then she would have held the box too. | id=Ch5_Dark_Shaking
        Leo: i put the matches back in the base. the way she kept them. in case anyone needs them again | id=Ch5_Dark_MatchesBack ai=2-2
        Sam: look across the water. LOOK | id=Ch5_Dark_Look ai=0.5-1
        Nora: A torch on Berg's dock. On, off. On, off. On, off. | id=Ch5_Dark_Torch
        Sam: he's answering. he's ANSWERING the lantern | id=Ch5_Dark_Answering
        Leo: thats what she did when we were late. three flashes. goodnight | id=Ch5_Dark_Three
        Nora: I counted. Three flashes, a pause, three more. He kept doing it until we went in. | id=Ch5_Dark_Counted
        Maya: Goodnight, Tomas. | id=Ch5_Dark_Goodnight
        Maya: We stayed out until the flashes stopped. Nobody said anything. Sam didn't even eat the marshmallows. | id=Ch5_Dark_Stayed
        Sam: i took one photo. just the lantern and the torch across the water. two little lights. i'm never deleting it | id=Ch5_Dark_TwoLights
        Maya: The buyers came at nine. Mum signs on Friday. She asked me who lit the lantern last night, and I told her: we did. All of us. | id=Ch5_Dark_Buyers date=d1h9m50
        Maya: The buyers asked to see the boathouse. I said it leaks. It doesn't. I just didn't want them in there yet. | id=Ch5_Dark_Leaks
        Maya: And Berg rowed over at seven. He didn't come in. He left a box on the dock with a note: "For the summer kids. Keep it lit. — T." | id=Ch5_Dark_Berg date=m55
        Maya: Lanterns. A whole box of little paper lanterns. He'd been making them since March, Berg says. For the day I came. | id=Ch5_Dark_Lanterns
        Maya: Mum asked me to describe him. I said I'd never seen him. Only his soup, his glasses on the windowsill and a light across the water. She said: "That's him." | id=Ch5_Dark_ThatsHim
        Maya: She was quiet for a long time. Then she asked me for his number. | id=Ch5_Dark_Number
        Maya: I don't know if she'll call. But she asked. Grandma waited eleven years for someone to ask. | id=Ch5_Dark_Asked
        choice
            * Me: Then it wasn't for nothing. | id=Ch5_Me_NotForNothing
                Maya: No. It wasn't. Even the police car, somehow. | id=Ch5_Dark_Somehow
            * Me: I'm sorry it ended like this. | id=Ch5_Me_EndedLikeThis menu="I'm sorry it ended like this."
                Maya: It hasn't ended. That's the thing about lanterns. You light them again. | id=Ch5_Dark_LightAgain
        Thought: Ada's rule held. Somebody lit the lantern. This time, it was us. | id=Ch5_Dark_RuleHeld
        Zodirid: The end: "A Light Across the Water". The house is sold; a man across the lake knows he was remembered. | id=Ch5_Dark_End no_delay
        do GroupedConversationFinished()
        do UnlockAchievement("ending_dark"); AnalyticsStoryReached("ending_dark"); AnalyticsStepReached("590_EndingDark"); SaveGame()
        do ReachEnding("dark")
        end
