# Chapter 2: the boathouse. The door swinging in the night, footprints in the frost, a locked
# boathouse somebody sleeps in, a postcard from Ada to someone called T. that was never posted, Leo's
# half confession, and Maya deciding to stay. Saturday night to Sunday morning.
package Chapter_02

# Names the first draft of this chapter used, for saves made with it.
renamed Night -> Ch2_Night
renamed Ch2_Nora_Postmark -> Ch2_Nora_NoStamp

flow Chapter_02
    Chapters: The first night at the lake house. | id=Interlude_02 chapter=2 menu="The Boathouse"

    # 23:40, the group chat, everyone in bed and nobody asleep.
    dialogue Ch2_Night
        Friends: (the house at night) | id=Ch2_Crew_Open
        Nora: Who left the boathouse open? | id=Ch2_Nora_Open date=h23m40
        Nora: I can see the door from my window. It's swinging in the wind. | id=Ch2_Nora_Swinging
        Sam: Not me. I was asleep by ten. | id=Ch2_Sam ai=1-2
        Nora: You told us the light went out at 22:31, Sam. | id=Ch2_Nora_Sam
        Sam: asleep by ten IN SPIRIT | id=Ch2_Sam_Spirit ai=0.5-1
        Maya: Leo? | id=Ch2_Maya_Leo
        Leo: asleep | id=Ch2_Leo_Asleep ai=9-1
        Nora: You're typing. So you're not asleep. | id=Ch2_Nora_Typing
        Sam: does anyone else hear accordion. from the boathouse. very quietly. please say yes | id=Ch2_Sam_Accordion
        Nora: Yes. | id=Ch2_Nora_Yes
        Maya: Grandma's station. Someone out there is listening to Grandma's station. | id=Ch2_Maya_Station
        Maya: I'm in my old bed. The glow stars she let us stick on the ceiling are still there. Half have fallen off. The other half still glow. | id=Ch2_Maya_Stars
        Maya: Someone lit Ada's lantern tonight. Someone who knows her rule. | id=Ch2_Maya_KnowsRule
        choice
            * Me: Nobody goes out. We look at first light, all together. | id=Ch2_Me_FirstLight menu="First light, together."
                Nora: Agreed. Alarm at seven. Nobody sleeps in. | id=Ch2_Nora_Alarm
            * Me: I'll keep watch from my window. | id=Ch2_Me_Watch menu="I'll keep watch."
                Maya: Me too. Text me if you see ANYTHING. | id=Ch2_Maya_Watch
                Thought: Nothing moves on the lake. Only the door, opening and closing in the wind. | id=Ch2_Thought_Door
                Thought: And once, for a second, a torch on the path. Then nothing. | id=Ch2_Thought_Torch
        do GroupedConversationFinished(); SaveGame()

    # Sunday 07:05, Nora outside in the frost.
    dialogue Ch2_Frost
        Nora: You awake? Come outside. Don't wake Maya yet. | id=Ch2_Nora_Awake date=d1h7m05
        Nora: I haven't slept. I sat at the window with a blanket and a notebook. 01:10, a torch on the path. 04:05, the back door. 04:20, the torch again. | id=Ch2_Nora_Notebook
        Nora: At 04:05 I nearly woke you. Then I thought: whoever it is has had five years to hurt someone here, and what they did was wash a mug. | id=Ch2_Nora_NearlyWoke
        Nora: Footprints. In the frost, from the boathouse to the back door, and back again. | id=Ch2_Nora_Footprints picture=frost_footprints seen
        Nora: Men's boots, a big size. Not Leo's: Leo wears those ridiculous trainers. | id=Ch2_Nora_Boots
        Nora: Whoever it was came to the kitchen in the night, and went back. Someone fed the stove at four. | id=Ch2_Nora_FedStove
        Nora: Also, the kitchen clock has been wound. It hasn't worked since the funeral. It's ticking. | id=Ch2_Nora_Clock
        choice
            * Me: Follow them to the boathouse. | id=Ch2_Me_Follow menu="Follow them."
                Nora: They go right up to the door. Which is locked now. Someone came back to lock it. | id=Ch2_Nora_LockedNow
            * Me: Don't touch anything. Take pictures first. | id=Ch2_Me_Pictures menu="Pictures first."
                Nora: Already did. Twelve of them. I'm not an amateur. | id=Ch2_Nora_Twelve
                Nora: And the boathouse is locked now. Someone came back to lock it. | id=Ch2_Nora_LockedAgain
        Thought: Someone who walks in Ada's footsteps, and has Ada's keys. | id=Ch2_Thought_Keys
        Nora: The boots stop at the back door and turn round. Whoever it was didn't come in. They stood there. For a while, by the prints. | id=Ch2_Nora_StoodThere
        Nora: Like someone who wanted to knock and didn't. | id=Ch2_Nora_WantedToKnock
        Nora: I stood where they stood. From there you see the kitchen window, the table, and the chair Ada always sat in. | id=Ch2_Nora_Chair
        Nora: Someone stood in the frost at four in the morning and looked at her chair. | id=Ch2_Nora_LookedAtChair
        ZodiridPopup: Zodirid here. Everyone has a theory by now. Who do you suspect? | id=Ch2_Zodirid_Suspect
        choice
            * MeToZodirid: Leo. He knows more than he says. | id=Ch2_Suspect_Leo menu="Leo knows more."
                do player.suspicion += 1; AnalyticsChoiceMade("ch2_suspect", "leo")
                ZodiridPopup: Leo, then. Zodirid will keep an eye on how long he types. | id=Ch2_Zodirid_Leo
            * MeToZodirid: Someone who loved Ada. Who else would wash her mug? | id=Ch2_Suspect_Family menu="Someone who loved Ada."
                do AnalyticsChoiceMade("ch2_suspect", "family")
                ZodiridPopup: A kind theory. Zodirid likes kind theories: they are right more often than you would think. | id=Ch2_Zodirid_Family
            * MeToZodirid: A stranger squatting. We should call the police. | id=Ch2_Suspect_Police menu="A squatter. Police."
                do player.suspicion += 1; AnalyticsChoiceMade("ch2_suspect", "stranger")
                ZodiridPopup: Maybe. The nearest police station is forty minutes away, though. Let the boathouse talk first. Zodirid will remember you said it. | id=Ch2_Zodirid_Police

    # 07:32, the whole crew at the boathouse door.
    dialogue Ch2_Boathouse
        Friends: (the boathouse door) | id=Ch2_Crew_Door
        Maya: You went without me?? | id=Ch2_Maya_Without date=m32
        Maya: Ok I'm here. It's locked. Ada's boathouse. LOCKED. | id=Ch2_Maya_Here
        if player.suspicion >= 2
            Nora: <Player> thinks it's a squatter. After those boots, so do I. I've got my phone out. | id=Ch2_Nora_PhoneOut
        Sam: i have a hairpin and i have watched a LOT of films | id=Ch2_Sam_Hairpin
        Nora: Or we give me two minutes to think like Ada. | id=Ch2_Nora_Think
        do AnalyticsPremiumChoicePresented("ch2_lock", "PremiumChap12Price")
        choice
            * Me: Give me that hairpin. I'm picking the lock. | id=Ch2_Me_Pick price=PremiumChap12Price menu="Pick the boathouse lock."
                do AnalyticsChoiceMade("ch2_lock", "pick")
                Sam: HEIST MODE. i'm filming this for the documentary | id=Ch2_Sam_Heist ai=0.5-1
                Sam: it clicked. IT CLICKED. <Player> you absolute criminal | id=Ch2_Sam_Clicked
                Maya: Ada would be so proud and so furious <sprite name=emoji/heart_eyes> | id=Ch2_Maya_Proud
            * Me: Let's wait for Nora. She always finds things. | id=Ch2_Me_WaitNora menu="Wait for Nora."
                do AnalyticsChoiceMade("ch2_lock", "wait")
                Nora: Third plank from the end of the dock. Loose. Ada hid everything there. | id=Ch2_Nora_Plank
                Nora: The spare key. Still on its blue string. | id=Ch2_Nora_SpareKey
                Sam: NORA. you absolute detective | id=Ch2_Sam_Detective
        Maya: We're in. | id=Ch2_Maya_In seen
        # One look around, then the postcard: the second visit of the hub skips ahead.
        hub Ch2_Inside
        Maya: Someone sleeps in here. A camp bed, a gas stove... Where do we start? | id=Ch2_Maya_Start skip=Ch2_Maya_Pinned
        choice
            * Me: The camp bed. | id=Ch2_Me_Bed
                Maya: Ada's old quilt, folded with hospital corners. And a book about herons. | id=Ch2_Maya_Quilt
                Sam: very tidy ghost. suspiciously tidy | id=Ch2_Sam_Tidy
            * Me: The window. | id=Ch2_Me_WindowBH
                Nora: The frame has been taken off and put back. Twice, by the paint. The screws are new. | id=Ch2_Nora_Frame
                Sam: the ghost does DIY. the ghost is better at DIY than me | id=Ch2_Sam_DIY
            * Me: The lantern. | id=Ch2_Me_Lantern
                Nora: The glass is still warm. And the wick has been trimmed. Recently, and well. | id=Ch2_Nora_Wick
                Nora: The oil is topped up to the line. Whoever it is fills it every night. | id=Ch2_Nora_Oil
                Sam: the ghost has HOBBIES | id=Ch2_Sam_Hobbies
        -> Ch2_Inside
        Maya: Guys. This was pinned above the bed. | id=Ch2_Maya_Pinned
        Maya: It's Ada's handwriting. | id=Ch2_Maya_Postcard picture=ada_postcard seen
        Maya: "T. The lantern is lit for you too. Come home whenever you like. — A." | id=Ch2_Maya_Reads
        Maya: A. is Grandma. She signed everything A. So who is T.? | id=Ch2_Maya_WhoIsT
        Maya: Our birthday cards too. I've got a shoebox of them at home. I know this handwriting better than my own. | id=Ch2_Maya_Cards
        Nora: No stamp. No postmark. She wrote it and never sent it. It's dated October, five years ago. The month before she died. | id=Ch2_Nora_NoStamp
        Sam: so someone found a postcard she never sent and pinned it over their bed. ok i'm officially scared. but like, the sad kind | id=Ch2_Sam_SadScared
        Maya: An old friend? A boyfriend?? Grandma had a whole life before us. | id=Ch2_Maya_WholeLife
        Sam: whoever T is, they fold quilts like a soldier and they read about herons. i'm building a profile | id=Ch2_Sam_Profile
        Nora: You're building a list. That's my job. But yes: tall, careful, tidy, and sad. Write that down. | id=Ch2_Nora_Profile
        Maya: And there's a calendar by the bed. Every other Saturday circled since March, and every day crossed off, one by one. Like someone counting down to something. | id=Ch2_Maya_Calendar
        Sam: or counting UP. i'm just saying. prisoners count up | id=Ch2_Sam_CountUp
        Zodirid: Zodirid noticed: Leo has gone very quiet. Again. | id=Ch2_Zodirid_Quiet no_delay
        do GroupedConversationFinished(); AnalyticsStepReached("210_Postcard"); SaveGame()

    # 07:58, Leo, privately: the half confession.
    dialogue Ch2_Confession
        Leo: can we talk. just you | id=Ch2_Leo_Talk date=m58 ai=3-2
        Leo: last spring i came up on my own. to see the house once more before it sold | id=Ch2_Leo_Spring
        Leo: and someone was already here | id=Ch2_Leo_Already ai=1.5-1.5
        Leo: he's | id=Ch2_Leo_Draft1 never_sent ai=1-2
        Leo: he's not a stranger. he's Ada's | id=Ch2_Leo_Draft2 never_sent ai=2-4
        Leo: someone asked me to keep quiet. and to bring bread. thats all i did. i swear thats all | id=Ch2_Leo_KeepWarm seen
        Leo: i promised. im sorry | id=Ch2_Leo_Sorry ai=1
        Leo: the first weekend he made me tea and we didnt talk for two hours. best conversation i had all year | id=Ch2_Leo_Tea ai=3-2
        choice
            * Me: Who, Leo? Who asked you? | id=Ch2_Me_Who menu="Who asked you?"
                Leo: not mine to tell. he wants to do it himself | id=Ch2_Leo_NotMine
            * Me: You've been coming up here since spring? | id=Ch2_Me_Spring menu="Since spring?"
                Leo: every other weekend. bread. gas for the stove. news | id=Ch2_Leo_EveryOther
                Leo: he never asks for anything. he just asks how everyone is | id=Ch2_Leo_HowEveryone
        choice
            * Me: Whoever he is, I'm glad he had somewhere warm. | id=Ch2_Me_Glad menu="I'm glad he was warm."
                do player.trust += 1; AnalyticsChoiceMade("ch2_confession", "glad")
                Leo: thank you. really | id=Ch2_Leo_ThankYou ai=2
                Leo: i'll tell him you said that | id=Ch2_Leo_TellHim ai=1
                Zodirid: Zodirid noticed: that will reach someone you haven't met. | id=Ch2_Zodirid_Reach no_delay
            * Me: You have to tell Maya. It's her family's house. | id=Ch2_Me_TellMaya menu="Tell Maya."
                do AnalyticsChoiceMade("ch2_confession", "tell_maya")
                Leo: i know. i will. just not today | id=Ch2_Leo_NotToday ai=3-1
                Leo: he has to be the one. its his to tell | id=Ch2_Leo_HisToTell
        Leo: he's not dangerous. he's the least dangerous person i've ever met. he apologises to the stove | id=Ch2_Leo_NotDangerous
        Leo: please dont tell Maya yet | id=Ch2_Leo_DontTell ai=2-1
        Leo: he reads. he fixes things. he sits at her window at night. thats all he does. i think hes saying goodbye to her, very slowly | id=Ch2_Leo_Goodbye
        Leo: every time i come he asks about you all. how Maya is. whether Sam still falls off things. whether Nora still writes everything down | id=Ch2_Leo_AsksAbout ai=2-2
        Leo: i said Nora still writes everything down. he said good. someone should | id=Ch2_Leo_SomeoneShould ai=2-1
        Thought: "He." Leo said "he". | id=Ch2_Thought_He

    # 08:40, Maya decides to stay: her portrait changes.
    dialogue Ch2_Stay
        Maya: I called Mum. | id=Ch2_Maya_Called date=h8m40
        Maya: I read her the postcard and asked her who T. is, and she went completely silent. Then she said "leave it, Maya" and hung up. | id=Ch2_Maya_HungUp
        Maya: Mum never hangs up. Mum says goodbye three times. | id=Ch2_Maya_Goodbye3
        Maya: She used to phone Grandma every Sunday at six. I'd hear them from the hall. Twenty years of Sundays, and mostly about the weather. | id=Ch2_Maya_Sundays
        choice
            * Me: She knows who T. is. | id=Ch2_Me_SheKnows
                Maya: She knows. And she's known for years. What kind of secret makes Mum go quiet? | id=Ch2_Maya_WhatSecret
            * Me: Maybe it just hurt to hear Ada's words. | id=Ch2_Me_Hurt menu="Maybe it just hurt."
                Maya: Maybe. She never cried at the funeral. Not once. I used to think that meant she didn't care. | id=Ch2_Maya_NeverCried
        Maya: So I'm not leaving. | id=Ch2_Maya_NotLeaving ai=3-1
        Maya: You can all drive back tonight. I'm staying until Friday. If someone lives in Ada's house, I want to meet him. | id=Ch2_Maya_Staying seen
        do SetProfilePicture("Maya", "maya_lake"); AnalyticsStepReached("220_MayaStays")
        Maya: New profile picture. Me, the lake, and a very stubborn face. | id=Ch2_Maya_NewPicture
        Maya: I sat on the dock to take it. The water's exactly the same colour. I don't know why I thought it would have changed. | id=Ch2_Maya_SameColour
        choice
            * Me: Then I'm staying too. | id=Ch2_Me_StayToo menu="I'm staying too."
                Maya: I KNEW it. You're the best <sprite name=emoji/heart_eyes> | id=Ch2_Maya_Best
            * Me: Maya... what if he doesn't want to be found? | id=Ch2_Me_NotFound menu="What if he doesn't want to be found?"
                Maya: Then he shouldn't have lit Grandma's lantern where the whole lake can see it. | id=Ch2_Maya_PostedPhoto
                Maya: Stay with me? Please? | id=Ch2_Maya_Please
                Me: Of course I'm staying. | id=Ch2_Me_OfCourse
        Maya: Mum texted again. "The agent needs the house empty on Tuesday. It's not your business who T. is." | id=Ch2_Maya_NotYourBusiness
        Maya: NOT MY BUSINESS. It's my grandmother. It's literally my business. | id=Ch2_Maya_MyBusiness
        do SaveGame()

    # 09:25, the group chat: nobody goes home.
    dialogue Ch2_Everyone
        Friends: (who stays) | id=Ch2_Crew_Stay
        Nora: I've emailed work. I had a week of leave saved for something. This is something. | id=Ch2_Nora_Leave date=h9m25
        Sam: rang my mum. she says bring back pictures and DON'T fall in the lake | id=Ch2_Sam_Mum
        Leo: im staying | id=Ch2_Leo_Staying ai=4-1
        Sam: and i've found Ada's old cassette radio in the boathouse. it still works. it only gets one station. the station only plays accordion | id=Ch2_Sam_Radio
        Nora: Turn it off, Sam. | id=Ch2_Nora_TurnOff
        Sam: it's HERITAGE, nora | id=Ch2_Sam_Heritage
        Sam: also there's a cassette in it. the label says "T. sailing songs". it's all sea shanties. Ada listened to SEA SHANTIES | id=Ch2_Sam_Cassette
        Nora: Put it back exactly where you found it, Sam. Someone will miss it. | id=Ch2_Nora_PutBack
        Maya: The Lake Crew, back for a whole week. Ada would lose her mind <sprite name=emoji/house> | id=Ch2_Maya_Week
        Maya: I've got Grandma's old notebook of house rules. Rule one: "The stove before the coffee." Rule two: "Nobody sleeps in the dark on my lake." | id=Ch2_Maya_Notebook
        Sam: rule three: "Sam is not allowed near the cards." that's not in there. that's just what you all say | id=Ch2_Sam_NotInThere
        Nora: One rule of mine. Nobody goes out after dark alone. | id=Ch2_Nora_Rule
        Sam: and one of mine. someone buys more bread | id=Ch2_Sam_TwoRules
        Leo: i'll get the bread | id=Ch2_Leo_Bread ai=3-1
        Nora: Of course you will. | id=Ch2_Nora_OfCourse
        Nora: You volunteered in under four seconds, Leo. I'm writing that down. | id=Ch2_Nora_FourSeconds
        Sam: and he knows where the bakery is without a map. we were here FIVE YEARS AGO, leo | id=Ch2_Sam_WithoutMap
        Leo: its the only bakery. on the only road | id=Ch2_Leo_OnlyBakery ai=4-1
        if player.suspicion >= 2
            Nora: And another of mine. The back door stays locked at night. <Player> and I agree on that. | id=Ch2_Nora_ThirdRule
        if player.cabin
            Sam: and the hot tub is open to all detectives. that's not a rule, it's a promise | id=Ch2_Sam_TubRule
        Zodirid: Zodirid here. Five friends, a boathouse someone sleeps in, and a postcard to T. The weekend just got longer. | id=Ch2_Zodirid_Longer no_delay
        do AnalyticsStepReached("230_BoathouseEnd"); SaveGame()
        do CheckIfRVAvailable()
        if player.rvadavailable
            Zodirid: While you wait: watch a short video and Zodirid adds <price-tag>EndChapterReward</price-tag> gold kisses. | id=Ch2_Zodirid_OfferVideo no_delay
            do AdPresented("EndChapterReward")
            choice
                * Me: Watch the video | id=Ch2_Me_WatchVideo never_sent
                    do PlayAdFromFlow("EndChapterReward")
                * Me: Not now | id=Ch2_Me_NoVideo never_sent
        do GroupedConversationFinished()
        -> Interlude_03
