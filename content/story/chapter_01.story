# Chapter 1: Saturday at the lake house. The drive, a house that somebody has been living in, Leo
# begging you to keep Maya downstairs, Ada's locked room, and a light in the boathouse at night.
# Its interlude opens the chapter; the next one ends it.
package Chapter_01

# Names the first draft of this chapter used, for saves made with it.
renamed Saturday -> Ch1_Pickup
renamed Saturday_002 -> Ch1_Me_Coming
renamed Saturday_004 -> Ch1_Me_TwoMinutes
renamed Ch1_Leo_Tonight -> Ch1_Sam_NightPhoto

flow Chapter_01
    Chapters: Saturday morning, on the road to the lake. | id=Interlude_01 chapter=1 menu="The Lake House"

    # 06:55, outside the player's door.
    dialogue Ch1_Pickup
        Maya: We're outside. Bring a coat, it's freezing. | id=Ch1_Maya_Outside date=d1h6m55
        choice
            * Me: Coming! | id=Ch1_Me_Coming
                Maya: Hurry, Nora is counting. | id=Ch1_Maya_Hurry
            * Me: Two minutes. | id=Ch1_Me_TwoMinutes
                Nora: One. | id=Ch1_Nora_One ai=0.5-0.5
                Maya: She means it. She's started the engine <sprite name=emoji/sweat_smile> | id=Ch1_Maya_Engine
        Maya: Oh, and Leo isn't coming with us. He says he'll take the bus and meet us there. | id=Ch1_Maya_LeoBus
        Maya: Since when does Leo take buses?? | id=Ch1_Maya_Buses
        Maya: Sam has brought a bag of snacks the size of a person. Nora has brought a map. An actual paper map. In case "the phones die". | id=Ch1_Maya_Bags
        Maya: Nora has also made a timetable for the weekend. It's laminated. She laminated a weekend. | id=Ch1_Maya_Laminated
        Thought: Since when does Leo do anything without telling us? | id=Ch1_Thought_Leo

    # 07:20, Leo on his bus, typing much more than he sends.
    dialogue Ch1_Bus
        Leo: did you tell her? | id=Ch1_Leo_Ask ai=3-2 date=h7m20
        choice
            * Me: Tell her what? You never told me anything. | id=Ch1_Me_TellWhat menu="Tell her what?"
                Leo: right. yeah | id=Ch1_Leo_Right
            * Me: That you called Nora at 3am sounding terrified? | id=Ch1_Me_3am menu="About the 3am call?"
                Leo: nora talks too much | id=Ch1_Leo_NoraTalks
        Leo: i know who's in that photo. its not what maya thinks | id=Ch1_Leo_Draft never_sent ai=2-6-1.5-4
        Leo: its nothing bad. i think | id=Ch1_Leo_Draft2 never_sent ai=1-3
        Leo: bus gets in at 11 | id=Ch1_Leo_Bus ai=1.5
        Leo: i'll walk from the stop. i like the walk | id=Ch1_Leo_Walk ai=2-1
        choice
            * Me: Four kilometres in November? | id=Ch1_Me_FourKm menu="Four kilometres?"
                Leo: i've done it before | id=Ch1_Leo_DoneBefore ai=3-1
                Leo: i mean. when we were kids. obviously | id=Ch1_Leo_Obviously ai=4-2
                Thought: Obviously. | id=Ch1_Thought_Obviously
            * Me: Leo, are you okay? | id=Ch1_Me_LeoOkay menu="Are you okay?"
                Leo: yes | id=Ch1_Leo_Yes ai=5-1
                Leo: no. ask me at the house | id=Ch1_Leo_AskMe ai=3-2
        Leo: the driver asked if i was going up to the Orrin house. he said "lights up there again, they say" | id=Ch1_Leo_Driver ai=3-2
        Leo: i said i was visiting a friend. which is true | id=Ch1_Leo_Friend ai=2-2
        Leo: he's been there since march | id=Ch1_Leo_Draft3 never_sent ai=1-4
        Leo: dont go upstairs before i get there | id=Ch1_Leo_Upstairs seen
        Thought: Upstairs? There's nothing up there but Ada's room and five summers of dust. | id=Ch1_Thought
        Thought: And the window from the photo. | id=Ch1_Thought_Window

    # 07:42 to 10:18, the group chat from the back seat.
    dialogue Ch1_Road
        Friends: (on the road) | id=Ch1_Crew_Open
        Sam: Sunrise on the road. Best part of any trip. | id=Ch1_Sam_Road picture=road_dawn date=h7m42
        Sam: PHOTO CREDIT: ME. SNACK CREDIT: ALSO ME <sprite name=emoji/camera> | id=Ch1_Sam_Credit
        Nora: You're sitting next to me, Sam. You could just talk. | id=Ch1_Nora_Talk
        Sam: and leave Leo out?? he's on a BUS nora. he needs us | id=Ch1_Sam_NeedsUs
        Leo: im fine | id=Ch1_Leo_Fine ai=5-1
        if player.cabin
            Sam: also the Lindqvist cabin has sent me the code for the hot tub. i have READ THE MANUAL | id=Ch1_Sam_HotTub
        Maya: Ok, important. Everyone tell me one thing you remember about the house. Go! | id=Ch1_Maya_Remember
        Sam: Ada's blueberry pancakes. Ada's terrible radio. Ada cheating at cards and calling it "house rules". | id=Ch1_Sam_Pancakes
        Nora: The stove. It took an hour to light and she never let anyone else try. | id=Ch1_Nora_Stove
        Leo: the lantern in the boathouse window | id=Ch1_Leo_Lantern ai=6-3
        Maya: YES. She lit it every night so we could find our way back from the water <sprite name=emoji/heart_eyes> | id=Ch1_Maya_Lantern
        Leo: she kept the matches in the bottom of it. it unscrewed the wrong way round, remember | id=Ch1_Leo_Matches
        choice
            * Me: And nobody went to bed before it was lit. | id=Ch1_Me_Rule menu="Nobody slept before the lantern."
                Maya: "Nobody sleeps in the dark on my lake." Every single night! | id=Ch1_Maya_Rule
            * Me: Sam falling off the dock. Every summer. | id=Ch1_Me_SamDock menu="Sam falling off the dock."
                Sam: ONE TIME | id=Ch1_Sam_OneTime ai=0.5-1
                Nora: Four times. I kept a list. | id=Ch1_Nora_List
        Maya: Mum signs the sale papers on Friday. So this is it. Our last weekend there. | id=Ch1_Maya_Sale seen
        Sam: ok now i'm sad AND hungry | id=Ch1_Sam_Sad
        Nora: Facts about the drive so far. Two stops, both for Sam. One argument about the radio. Nobody has cried. I'm calling that a good start. | id=Ch1_Nora_Drive
        Maya: Do you think the house will remember us? Is that a stupid question? | id=Ch1_Maya_RememberUs
        choice
            * Me: It's not stupid. | id=Ch1_Me_NotStupid
                Maya: Grandma said good morning to the stove. Every morning. I used to think that was the strangest thing about her. | id=Ch1_Maya_GoodMorning
            * Me: Houses don't remember. We do. | id=Ch1_Me_WeDo menu="Houses don't. We do."
                Maya: That's worse, somehow. Then we're the only ones keeping it. | id=Ch1_Maya_Worse
        Nora: Last turn. The lake road, or the quick way through the forest? The lake road is all fog. | id=Ch1_Nora_Turn date=h9m50
        choice
            * Me: The lake road. Ada would want us to see it. | id=Ch1_Me_LakeRoad menu="The lake road."
                Sam: FOG MODE. i can't see my own hand | id=Ch1_Sam_Fog
                Nora: Then keep your hand out of my crisps. | id=Ch1_Nora_Crisps
            * Me: The quick way. Sam is going green. | id=Ch1_Me_Forest menu="The quick way."
                Sam: i am NOT green. i am a calm sage colour | id=Ch1_Sam_Green
        Nora: Here it is. It looks smaller than I remember. | id=Ch1_Nora_House picture=lake_house_day date=h10m18
        Maya: Home <sprite name=emoji/house> | id=Ch1_Maya_Home
        Sam: the swing is still on the tree. the rope has gone green. i'm sitting on it anyway | id=Ch1_Sam_Swing
        Maya: The shutters are open. All of them. Mum said they'd been closed since the funeral. | id=Ch1_Maya_ShuttersOpen
        Sam: and there's smoke from the chimney. i'm just pointing it out. i'm not panicking. i'm pointing | id=Ch1_Sam_Smoke
        do GroupedConversationFinished(); AnalyticsStepReached("110_Arrival")

    # 10:41, Maya inside while the player fetches firewood from the shed with Nora.
    dialogue Ch1_Kitchen
        Maya: I'm standing in the hall and I can't make my feet go further. It smells exactly the same. Woodsmoke and her soap and old books. | id=Ch1_Maya_Hall date=m36
        Maya: Five years and it still smells like she just went out to the dock. | id=Ch1_Maya_SameSmell
        Maya: Ok. This is weird. Come in when you've got the wood. | id=Ch1_Maya_Weird date=m41
        Maya: The stove is warm. Not "sunny day" warm. Somebody-lit-it-this-morning warm. | id=Ch1_Maya_Stove
        Maya: And look. A clean mug on the draining board. Still wet. | id=Ch1_Maya_Mug picture=warm_mug
        Thought: Five summers empty, and somebody did the washing-up this morning. | id=Ch1_Thought_Mug
        choice
            * Me: Maybe your mum sent a cleaner before the sale? | id=Ch1_Me_Cleaner menu="A cleaner?"
                Maya: Mum hasn't set foot here since the funeral. She sends estate agents, not cleaners. | id=Ch1_Maya_Agents
            * Me: Maya. Get out of the house. Now. | id=Ch1_Me_GetOut menu="Get out. Now."
                do player.suspicion += 1
                Maya: And leave a warm stove? In November? Never <sprite name=emoji/cold> | id=Ch1_Maya_Never
                Zodirid: Zodirid noticed: Maya laughed. Nora didn't. | id=Ch1_Zodirid_NoraDidnt no_delay
            * Me: Whoever it is, they have good taste in mugs. | id=Ch1_Me_Mugs menu="Nice mug, though."
                Maya: It's Ada's! The blue one with the chip. She had her coffee in it on the dock every morning. | id=Ch1_Maya_AdaMug
        Maya: There's bread in the tin too. From the village bakery. Today's. | id=Ch1_Maya_Bread seen
        Maya: And the radio is tuned to the station Grandma liked. The one that only plays accordion. Somebody has been listening to it. | id=Ch1_Maya_Radio
        Maya: And a pair of reading glasses on the windowsill. Not Grandma's: hers are in Mum's drawer at home, I've seen them. | id=Ch1_Maya_Glasses
        Maya: I'm trying them on. Everything is enormous. Whoever this is reads a lot, or reads very small print. | id=Ch1_Maya_TryingOn
        Friends: (the kitchen) | id=Ch1_Crew_Kitchen
        Sam: I'M NOT SAYING GHOSTS | id=Ch1_Sam_Ghosts ai=1-1
        Sam: but ghosts don't buy bread. right?? RIGHT? | id=Ch1_Sam_Bread
        Nora: Ghosts don't. Squatters do. I'm checking the doors and the windows. | id=Ch1_Nora_Doors
        Nora: Nothing forced. Whoever it is has a key. | id=Ch1_Nora_Key date=m52 seen
        Nora: And the back door has been oiled. It used to scream. Ada liked that it screamed: she said it was cheaper than a dog. | id=Ch1_Nora_Oiled
        if player.suspicion >= 1
            Nora: <Player> said get out. I'm writing down that <Player> said get out. | id=Ch1_Nora_SaidGetOut
        Maya: Ada kept a key under every flowerpot on this lake. Half the village has one. | id=Ch1_Maya_Flowerpots
        Sam: i checked the flowerpots. no keys. three spiders. one of them looked at me | id=Ch1_Sam_Spiders
        do GroupedConversationFinished()

    # 10:58, two threads at once: Maya wants you upstairs, Leo begs you not to.
    dialogue Ch1_Upstairs
        Maya: Come upstairs with me. I want to see if Ada's room is still the same. | id=Ch1_Maya_ComeUp date=m58 seen
        if player.saw_photo
            Maya: It's the window from the photo. The one with someone in it. | id=Ch1_Maya_ThatWindow
        Leo: dont | id=Ch1_Leo_Dont ai=0.5-0.5
        Leo: go upstairs | id=Ch1_Leo_GoUpstairs ai=0.3-1
        Leo: please. 20 min. wait for me | id=Ch1_Leo_Please ai=1-2
        choice
            * Me: Coming up! | id=Ch1_Me_ComingUp conversant=Maya
                Maya: Ada's door is locked. It was NEVER locked. She didn't even lock the front door. | id=Ch1_Maya_Locked
                Maya: There's a line of light under it. And it smells like someone's coffee. | id=Ch1_Maya_Light
                Maya: I knocked. Something moved. Then nothing. | id=Ch1_Maya_Knocked ai=3-2
                Leo: you went up didnt you | id=Ch1_Leo_WentUp ai=6-1.5
                Leo: ok. its ok. just dont break the door. please | id=Ch1_Leo_DontBreak ai=3-2
            * Me: Breakfast first. Mysteries after. | id=Ch1_Me_Breakfast conversant=Maya menu="Breakfast first."
                Maya: Ada would approve. Fine! But after breakfast you're coming up with me. | id=Ch1_Maya_Approve
                Maya: I'm making toast with the bread nobody bought. This is either very brave or very rude. | id=Ch1_Maya_Toast
            * Me: Why? What's up there, Leo? | id=Ch1_Me_WhyLeo conversant=Leo menu="Why, Leo?"
                Leo: cant explain by text | id=Ch1_Leo_CantExplain ai=4-1.5
                Leo: i'll tell you some of it. when i get there. promise | id=Ch1_Leo_Promise
            * Me: OK. I'll keep her downstairs. | id=Ch1_Me_KeepHer conversant=Leo menu="I'll keep her downstairs."
                Leo: thank you | id=Ch1_Leo_ThankYou ai=1
                Me: Maya, come and see the dock first. The fog is lifting. | id=Ch1_Me_Dock conversant=Maya
                Maya: Ugh, you romantic. Coming <sprite name=emoji/heart_eyes> | id=Ch1_Maya_Romantic

    # 11:20, Leo arrives; Nora watches him.
    dialogue Ch1_LeoArrives
        Nora: Leo's here. He walked from the bus stop. Four kilometres, in those trainers. | id=Ch1_Nora_LeoHere date=h11m20
        Nora: He went straight upstairs, knocked on Ada's door, said something through it, and came down with a face. | id=Ch1_Nora_Face
        Nora: Now the door is open and the room is empty. Bed made. Window open. | id=Ch1_Nora_Empty seen
        Nora: There's a ladder of ivy under that window. I checked. It holds a grown man. | id=Ch1_Nora_Ivy
        Nora: And his trainers are soaked to the ankle. The road from the bus stop is dry. The path along the shore from the boathouse isn't. | id=Ch1_Nora_Trainers
        choice
            * Me: He's hiding something. | id=Ch1_Me_Hiding
                Nora: Obviously. The question is what, and whether it fits out of a window. | id=Ch1_Nora_Window
            * Me: Give him time. He'll talk. | id=Ch1_Me_GiveTime menu="Give him time."
                Nora: I'll give him until dinner. Then I'm asking. With a spoon in my hand. | id=Ch1_Nora_Spoon
        if player.suspicion >= 1
            Nora: And you were right to be nervous this morning. For the record, now I am too. | id=Ch1_Nora_Nervous
        Leo: hi. sorry. bus was slow | id=Ch1_Leo_Hi ai=3-1
        Leo: the house looks the same. thats the worst part | id=Ch1_Leo_Same ai=4-2
        choice
            * Me: It's good to have you here, Leo. | id=Ch1_Me_GoodToHave menu="Good to have you here."
                Leo: its good to be here. i think. ask me tonight | id=Ch1_Leo_AskTonight ai=3-2
            * Me: Who did you talk to, upstairs? | id=Ch1_Me_WhoUpstairs menu="Who did you talk to upstairs?"
                Leo: nobody. the door. i talk to doors now | id=Ch1_Leo_Doors ai=4-2
                Thought: Nobody talks to doors. | id=Ch1_Thought_Doors
        Leo: i brought bread. from the village. i know. dont say it | id=Ch1_Leo_BroughtBread ai=2-1
        Zodirid: Zodirid here. The afternoon goes by in card games. Sam wins every round and nobody can work out how. | id=Ch1_Zodirid_Cards no_delay
        Nora: Sam is cheating. I have proof. He calls it "house rules". | id=Ch1_Nora_Cheating date=h16m20
        Nora: Also, Leo hasn't looked at the boathouse once all afternoon. Not once. You'd have to try quite hard not to look at it from that kitchen. | id=Ch1_Nora_NotLooked
        choice
            * Me: Keep watching him. Quietly. | id=Ch1_Me_Quietly menu="Keep watching him."
                Nora: I don't know any other way to watch people. | id=Ch1_Nora_OtherWay
            * Me: Or he just hates losing at cards. | id=Ch1_Me_HatesLosing menu="He hates losing."
                Nora: Everyone hates losing to Sam. It's a different face. | id=Ch1_Nora_DifferentFace
        Sam: i won eleven rounds. nora says i cheat. i say house rules. Ada never wrote them down so technically i can't be wrong | id=Ch1_Sam_Rounds
        Sam: also leo lost on purpose. twice. NOBODY loses to me on purpose. something is very wrong with leo | id=Ch1_Sam_OnPurpose
        Nora: Also, Leo has been to the bathroom four times, and three of them he came back from the direction of the back door. | id=Ch1_Nora_Bathroom
        do AnalyticsStepReached("120_Afternoon"); SaveGame()

    # 21:50, the night: a light in the boathouse.
    dialogue Ch1_Night
        Friends: (the dock at night) | id=Ch1_Crew_Night
        Sam: going out on the dock for a night photo. who's brave | id=Ch1_Sam_Brave date=h21m50
        choice
            * Me: Me! Wait for me. | id=Ch1_Me_Brave menu="Me!"
                Sam: look at that. the fog's coming in off the water. you can SEE the cold | id=Ch1_Sam_FogPhoto picture=lake_house_fog
            * Me: I'm staying by the stove, thanks. | id=Ch1_Me_Stove menu="Stove."
                Sam: fine. here's what you're missing, coward | id=Ch1_Sam_NightPhoto picture=lake_house_night
        Sam: wait | id=Ch1_Sam_Wait ai=0.5-0.5
        Sam: WAIT. there's a light in the boathouse | id=Ch1_Sam_Light ai=0.5-1 seen
        if player.cabin
            Sam: i can see it from the hot tub too. i'm not getting out. i'm WATCHING | id=Ch1_Sam_TubWatch
        Maya: Ada's lantern... | id=Ch1_Maya_AdaLantern ai=3-1
        Maya: She lit it every night at nine. Every single night. Even the night before she went into hospital. | id=Ch1_Maya_AtNine
        Nora: Nobody has been out there. We've all been in the kitchen since six. I'd know. | id=Ch1_Nora_Nobody
        Leo: its probably the moon on the glass | id=Ch1_Leo_Moon ai=5-2
        Nora: The moon is behind the house, Leo. | id=Ch1_Nora_Moon
        Maya: I'm going down there. | id=Ch1_Maya_GoingDown seen
        do GroupedConversationFinished()
        Leo: please dont let her go tonight | id=Ch1_Leo_NotTonight ai=1-2
        Leo: theres someone out there who | id=Ch1_Leo_Someone never_sent ai=1-5
        Leo: tomorrow. in daylight. i'll explain, i swear | id=Ch1_Leo_Swear ai=2-2
        choice
            * Me: Maya, wait! Not in the dark, the path is ice. | id=Ch1_Me_WaitMaya conversant=Friends menu="Maya, wait!"
                Maya: ...fine. But I'm watching that window all night. | id=Ch1_Maya_Watching
            * Me: I'm coming with you, Maya. | id=Ch1_Me_WithMaya conversant=Friends menu="I'm coming with you."
                Nora: Nobody is going anywhere. It's minus four and you'll both end up in the lake. | id=Ch1_Nora_MinusFour
                Maya: ...fine. Tomorrow. First thing. | id=Ch1_Maya_FirstThing
            * Me: Tomorrow, then. You swear? | id=Ch1_Me_Tomorrow conversant=Leo menu="You swear, Leo?"
                Leo: i swear | id=Ch1_Leo_ISwear ai=2
                Me: Let's all go together tomorrow, in daylight. | id=Ch1_Me_Together conversant=Friends
                Maya: ...fine. But I'm watching that window all night. | id=Ch1_Maya_WatchingToo
        Sam: it went out | id=Ch1_Sam_WentOut date=h22m31
        Sam: the light. it just went out | id=Ch1_Sam_JustOut seen
        Thought: Lanterns don't blow themselves out. | id=Ch1_Thought_Lantern
        Leo: he always puts it out at half ten. he goes to bed early | id=Ch1_Leo_HalfTen never_sent ai=1-4
        Leo: night | id=Ch1_Leo_Night ai=2-1
        Zodirid: Zodirid here. Nobody sleeps much tonight. But Ada's rule held: somebody lit the lantern. | id=Ch1_Zodirid_Rule no_delay
        do GroupedConversationFinished(); AnalyticsStepReached("130_BoathouseLight"); SaveGame()
        -> Interlude_02
