# The beginning: Thursday night in November. A photo of the lake house on the village page, a
# shape in Ada's window, a plan for Saturday, and Leo typing much more than he sends.
package Beginning
start Beginning

# The first draft's Leo line that the second draft replaced, for saves made with it.
renamed Thought_Leo -> Thought_Leo_Typed

flow Beginning
    dialogue Welcome
        ZodiridPage: Hi, I'm Zodirid. I'll keep you company while your friends write. | id=Zodirid_Welcome tuto=Welcome
        choice
            * MeToZodirid: Nice to meet you! | id=Zodirid_Welcome_Answer
            * MeToZodirid: A chatbot? Fine, you can stay. | id=Zodirid_Welcome_Doubt menu="A chatbot? Fine."
        ZodiridPage: First things first: what should your friends call you? | id=Zodirid_AskName tuto=ChooseName
        do AnalyticsNameChosen(); UnlockAchievement("name")
        ZodiridPopup: Nice to meet you, <Player>! Tip: hold a reply for a moment to send it. | id=Zodirid_TipHold
        ZodiridPopup: A welcome gift: <price-tag>PremiumChoice01Gift</price-tag> gold kisses. Spend them on a golden reply, or keep them to skip a wait. | id=Zodirid_WelcomeGift
        do AddToHardCurrency("PremiumChoice01Gift", "welcome_gift")

    # Thursday 22:14.
    dialogue Maya_Night
        Maya: Hey <Player>, you still up? | id=Maya_Hey ai=2-3
        Maya: I need to show you something. | id=Maya_Show
        choice
            * Me: Always. What's going on? | id=Maya_Night_003
                Maya: Remember the lake house? <sprite name=emoji/house> | id=Maya_Remember
            * Me: Barely. It's late, Maya... | id=Maya_Night_005 menu="Barely."
                Maya: I know, I know. It's about the lake house. | id=Maya_Sorry
        Maya: Ada's house. Lake Orrin. Nobody has slept there in five summers. | id=Maya_Orrin
        Maya: Somebody put this on the village page an hour ago. | id=Maya_Photo picture=lake_photo seen
        Maya: "Lights in the old Orrin house again. Third night running. Does anyone know who's up there?" | id=Maya_Caption
        Thought: That's our dock. Ada's dock. Nobody's been there in years. | id=Thought_Dock
        Zodirid: Zodirid here. A photo can hide a lot: look at the window. | id=Zodirid_Window no_delay
        Maya: I zoomed in. Tell me you see it too. | id=Maya_Zoom picture=window_closeup
        choice
            * Me: Someone is standing in the window. | id=Maya_Me_Shape menu="Someone's in the window."
                do player.saw_photo = true
                Maya: RIGHT?? Upstairs. That's Ada's room. | id=Maya_AdasRoom
                Maya: I stared at it for ten minutes and it didn't move once. | id=Maya_DidntMove
            * Me: It's a coat on a hook. Probably. | id=Maya_Me_Coat menu="A coat on a hook."
                Maya: A coat with a HEAD, <Player>. | id=Maya_CoatHead
                Maya: Ok maybe a coat. A tall coat. In Ada's room. With the light on. | id=Maya_TallCoat
        Maya: It was taken from the water. Old Berg still goes out fishing at night, it must be his. | id=Maya_Berg
        Maya: The comments are worse. Listen. | id=Maya_Comments ai=3-2
        Maya: "Kids with a torch, probably." "Ada's ghost, obviously." "Someone should tell the daughter." | id=Maya_CommentsRead
        Maya: I AM the daughter's daughter. Nobody told me anything. | id=Maya_Daughter
        Maya: And this one, from the woman at the bakery: "A young man buys two loaves every other Saturday and walks off up the lake road. Never says a word." | id=Maya_Bakery
        choice
            * Me: A young man? Who walks everywhere? | id=Maya_Me_YoungMan menu="A young man who walks?"
                Maya: Half the village is young men who walk, <Player>. It's a village. | id=Maya_HalfVillage
                Thought: Someone we know walks everywhere. Someone who hates cars. | id=Thought_Walks
            * Me: Two loaves is a lot of bread for a ghost. | id=Maya_Me_Loaves menu="A hungry ghost."
                Maya: Ha. Grandma would have said a ghost who buys bread is just a guest who hasn't been introduced. | id=Maya_Guest
        Maya: Five summers, <Player>. Since the funeral nobody's opened the shutters, and now there's a light on three nights in a row. | id=Maya_Shutters
        Maya: The last summer she was here, she made me promise to keep the lantern lit if she ever couldn't. I said "obviously", like an idiot, and went swimming. | id=Maya_Promise
        Maya: And then I never came back. Five years. I kept meaning to, and it was always easier not to. | id=Maya_NeverBack
        choice
            * Me: None of us went back. It wasn't just you. | id=Maya_Me_NoneOfUs menu="None of us went back."
                Maya: I know. It still feels like I broke a promise to a lantern. | id=Maya_BrokePromise
            * Me: She knew you'd keep it one day. | id=Maya_Me_OneDay menu="She knew you'd keep it."
                Maya: She was sneaky like that. She made promises that waited for you. | id=Maya_Sneaky
        hub Maya_Checkin
        Maya: Still there? | id=Maya_StillThere skip=Maya_Back
        Me: Sorry, Leo is texting me too. | id=Me_LeoToo
        -> Leo_Night

    dialogue Maya_Later
        Maya: There you are! So, about Saturday... | id=Maya_Back date=m38
        Maya: Mum is selling the house. The agent has buyers coming to see it on Tuesday, and she signs next Friday, the twenty-fifth. | id=Maya_LastChance
        Maya: Tuesday. Strangers in her kitchen in their outdoor shoes, saying "lots of potential". | id=Maya_Potential
        Maya: She says it's "just bricks". Those bricks taught me to swim. | id=Maya_Bricks
        Maya: I learned to swim off that dock. Grandma stood in the water in her dress, shouting "kick, Maya, kick!" like it was an emergency. | id=Maya_Kick
        Maya: Ada always said the house keeps its secrets "where the light comes in". I never knew what she meant. | id=Maya_LightComesIn
        Maya: She said it about everything. Lost keys. Birthday presents. The good biscuits. "Where the light comes in, Maya." | id=Maya_Everything
        choice
            * Me: And the biscuits were always somewhere obvious. | id=Maya_Me_Biscuits menu="The biscuits were always obvious."
                Maya: In the tin by the window! Every time! And we fell for it every time. | id=Maya_TinWindow
            * Me: I miss her. | id=Maya_Me_MissHer
                Maya: Me too. Every single day. More this week. | id=Maya_MoreThisWeek ai=3-2
        Maya: And now there's a light in her window and nobody to explain it. | id=Maya_NoOne
        choice
            * Me: Then we go up there. This Saturday. | id=Maya_Me_Go menu="Then we go. Saturday."
                Maya: I was hoping you'd say that <sprite name=emoji/heart_eyes> | id=Maya_Hoping
            * Me: Maya, what if someone really is living there? | id=Maya_Me_Someone menu="What if someone lives there?"
                do player.suspicion += 1
                Maya: Then someone is living in my grandmother's house and I want to know WHY. | id=Maya_WantToKnow
                Zodirid: Zodirid noticed: you are the careful one. The others will notice too. | id=Zodirid_Careful no_delay
        Maya: I keep thinking about her on the dock with that blue mug, shouting at us to come in before the lantern went out. | id=Maya_BlueMug
        Maya: Okay. I'm putting everyone in one chat before I get sentimental. More sentimental. | id=Maya_Group
        -> Crew_Plan

    dialogue Leo_Night
        Leo: hey. are you talking to Maya right now? | id=Leo_Hey ai=1.5 date=m21
        Leo: did she show you the photo | id=Leo_Photo ai=1-1
        Leo: I have to tell you something about the lake house before she does | id=Leo_Confess never_sent ai=2-3
        Leo: never mind | id=Leo_NeverMind ai=0.5-1
        Thought: He was typing for a whole minute. And that's all he sent. | id=Thought_Leo_Typed seen
        choice
            * Me: Leo, what were you about to say? | id=Leo_Night_005 conversant=Leo
                Leo: nothing. it can wait till Saturday | id=Leo_Wait
                Leo: is she going up there | id=Leo_IsSheGoing ai=1-1
                Me: Looks like we all are. | id=Leo_Me_AllOfUs
                Leo: ok. ok. | id=Leo_OkOk ai=2-1
            * Me: Maya, hold on, Leo is acting weird. | id=Leo_Night_007 conversant=Maya
                Maya: He's always weird <sprite name=emoji/eye_roll> | id=Maya_Weird ai=4-2
                Maya: He's the one who used to sleep in the boathouse "for the atmosphere". | id=Maya_Atmosphere
            * Me: I'll ask him later. | id=Leo_Night_009 never_sent
        Leo: its late. im just tired | id=Leo_Tired ai=3-2
        Leo: do you remember the boathouse. the smell of it. tar and old rope and her radio | id=Leo_Smell ai=3-2
        Leo: it still smells like that. i was there in the spring | id=Leo_Spring never_sent ai=2-4
        Leo: anyway | id=Leo_Anyway ai=1-1
        choice
            * Me: You can tell me anything, you know. | id=Leo_Me_Anything conversant=Leo menu="You can tell me anything."
                Leo: i know. thats the problem. i'd tell you everything | id=Leo_Everything ai=4-2
            * Me: Then go to sleep, Leo. | id=Leo_Me_Sleep conversant=Leo menu="Then go to sleep."
                Leo: yeah. night | id=Leo_GoodNight ai=2-1
                Thought: He's still online ten minutes later. | id=Thought_StillOnline
        Me: Give me two minutes. | id=Me_TwoMinutes conversant=Maya
        -> Maya_Checkin

    dialogue Crew_Plan
        Friends: (the group chat opens) | id=Crew_Open
        Maya: Everyone, look at the photo I sent <Player>. | id=Crew_Maya date=m44
        Nora: That's the dock. So what? Someone went swimming. | id=Crew_Nora ai=6-3
        Leo: in November? | id=Crew_Leo ai=1-2
        Nora: Fine. Someone went swimming and then turned on the lights in Ada's room. Three nights running. | id=Crew_NoraFine
        Sam: I'm in. Saturday, the five of us, a car and a mystery? <sprite name=emoji/car> | id=Crew_Sam
        Sam: I'll bring snacks. I'll bring SO many snacks | id=Crew_SamSnacks
        Maya: Mum won't give me the keys, but Ada never locked anything. We'll get in. | id=Crew_MayaKeys
        Nora: Things to bring. Coats. Torches. Food for three days, because the village shop closes at noon on Saturdays. A first-aid kit, because Sam. | id=Crew_NoraList
        Sam: why is it always "because Sam" | id=Crew_SamWhy
        Nora: Four times off the dock, Sam. | id=Crew_NoraFour
        Maya: And swimming things! Just in case. You never know with that lake. | id=Crew_MayaSwim
        Sam: it's NOVEMBER, Maya | id=Crew_SamNovember
        Maya: Grandma swam in November. Every year, on her birthday, one length of the dock and straight back to the stove. | id=Crew_MayaBirthday
        Sam: i remember. she made us all stand on the dock with towels and sing. badly. she said it was the singing that kept her warm | id=Crew_SamSinging
        Leo: she said we sang like herons | id=Crew_LeoHerons ai=4-1
        Maya: Herons don't sing, Leo. That was the joke. | id=Crew_MayaHerons
        Nora: Also. Rooms. I'm not sharing with Sam again. He talks in his sleep. About snacks. | id=Crew_NoraRooms
        Sam: they're GOOD dreams nora | id=Crew_SamDreams
        do AnalyticsPremiumChoicePresented("crew_cabin", "PremiumChap08Price")
        choice
            * Me: Count me in. | id=Crew_Plan_006
                Maya: Yes!! | id=Crew_Yes
            * Me: Only if Nora drives. | id=Crew_Plan_008 menu="Nora drives."
                Nora: Fine. But we leave at 7. | id=Crew_NoraDrives
            * Me: I'll rent us the cabin next door. With a hot tub. | id=Crew_Cabin price=PremiumChap08Price menu="I'll rent the cabin next door."
                do player.cabin = true
                Sam: A HOT TUB. <Player> you legend | id=Crew_CabinSam ai=2-1
                Maya: Best idea anyone has had all year <sprite name=emoji/heart_eyes> | id=Crew_CabinMaya
                Nora: The Lindqvist cabin? It looks straight at the boathouse. Good. We can watch. | id=Crew_CabinNora
        Nora: Leo. Are you coming? | id=Crew_NoraLeo
        Leo: yes | id=Crew_LeoYes ai=8-1
        Zodirid: Zodirid noticed: Leo took eight seconds to type three letters. | id=Zodirid_Quiet
        Nora: <sprite name=emoji/cold> <sprite name=emoji/wave> | id=Crew_NoraEmoji
        do GroupedConversationFinished(); SaveGame()

    # Friday morning.
    dialogue Morning
        Nora: Morning. Leo called me at 3am. He sounded scared. | id=Nora_Morning date=d1h8m12
        Thought: Scared of what? | id=Thought_Scared no_delay
        choice
            * Me: What did he say? | id=Morning_003
                Nora: Just "don't let Maya go inside". | id=Nora_Inside seen
                Nora: Then he hung up. I've written it down. I write everything down. | id=Nora_WriteDown
            * Me: Did you call him back? | id=Morning_005 menu="Call back?"
                Nora: Straight to voicemail. Twice. | id=Nora_Voicemail
                Nora: Before that he said "don't let Maya go inside". I've written it down. | id=Nora_Inside2
        Nora: List of things I know about that house. One: Ada's gone. Two: Maya's mum is selling. Three: someone's turning the lights on. | id=Nora_List3
        Nora: Four: Leo knows something. That's too many things for a weekend. | id=Nora_List4
        choice
            * Me: Five: we'll find out what, together. | id=Morning_Me_Five menu="Five: we find out together."
                Nora: Five. Fine. I'm adding it. In pencil. | id=Nora_Pencil
            * Me: Go easy on Leo. Whatever it is, it's eating him. | id=Morning_Me_EasyLeo menu="Go easy on Leo."
                Nora: I'm always easy on Leo. I'm just easy on him with a lot of questions. | id=Nora_Questions
        Nora: Also, I called the bakery. The young man pays in coins, always the exact money, and always buys the second loaf "for a friend who doesn't come into the village". | id=Nora_Bakery
        Nora: See you Saturday, <Player>. Seven o'clock. Not five past. | id=Nora_Bye

    # Friday, lunch: Nora reads the estate agent's listing.
    dialogue Listing
        Nora: I found the estate agent's listing. "Lakeside family home, five bedrooms, private dock, some updating needed." | id=Nora_Listing date=h12m05
        Nora: Some updating. Ada would have thrown them in the lake. | id=Nora_Updating
        Nora: Forty-one photos. I've been through them twice. Photo nineteen, the hall: a man's coat on the hook by the door. Dark green, the collar turned up. | id=Nora_Coat seen
        choice
            * Me: Maybe it was Ada's old coat. | id=Listing_Me_AdasCoat menu="Maybe it was Ada's."
                Nora: Ada was one metre fifty-five. That coat would reach her ankles. I measured it against the door frame. | id=Nora_Measured
            * Me: Send it to Maya. | id=Listing_Me_SendMaya
                Nora: Not yet. Maya would drive up tonight in her pyjamas. Facts first. | id=Nora_FactsFirst
        Nora: Addition to the list: a coat that isn't Ada's, hanging in a house nobody lives in. | id=Nora_Addition

    # Friday, through the day: Sam packs, Maya finds Ada's key ring.
    dialogue Friday
        Sam: did you see the photo. i zoomed in so far my phone got hot | id=Fri_Sam_Zoom date=h12m30
        Sam: also i have made a PLAYLIST for the car. it's called "Lake Orrin Mystery Tour". it has 41 songs | id=Fri_Sam_Playlist
        choice
            * Me: 41 songs for a three-hour drive? | id=Fri_Me_41 menu="41 songs?"
                Sam: 41 songs and ONE podcast about haunted lighthouses. for atmosphere | id=Fri_Sam_Podcast
            * Me: Does Nora know? | id=Fri_Me_NoraKnow
                Sam: nora will find out at 7:01 and she will love it. she will not say so | id=Fri_Sam_NoraLove
        Sam: also is it weird that i'm scared of a window. it's just a window. it's a window with a PERSON in it | id=Fri_Sam_Window
        Sam: real talk though. i haven't been back since the funeral. i don't know if i'm ready to see the dock | id=Fri_Sam_RealTalk
        choice
            * Me: None of us are. That's why we go together. | id=Fri_Me_Together menu="We go together."
                Sam: ok. together. i'm bringing the good biscuits then | id=Fri_Sam_Biscuits
            * Me: We'll push you off it. Like old times. | id=Fri_Me_Push menu="We'll push you off it."
                Sam: RUDE. accurate. but rude | id=Fri_Sam_Rude
        Maya: Look what I found in my drawer. Grandma's key ring. The one with the little brass lighthouse. | id=Fri_Maya_KeyRing date=h19m05
        Maya: Three keys. Front door, boathouse, and one I've never been able to place. | id=Fri_Maya_ThreeKeys
        Maya: When I was little she told me the third key opened her heart. She let me believe it for years. | id=Fri_Maya_Heart
        Maya: Mum thinks she has every key to that house. She doesn't. | id=Fri_Maya_Mum
        Maya: I'm bringing it anyway. If the third key opens anything up there, I want to be the one holding it. | id=Fri_Maya_Bringing
        Maya: Leo still isn't answering me, by the way. He read my message and said nothing. That's not like him. | id=Fri_Maya_LeoSilent
        choice
            * Me: Leo's been weird since the photo. | id=Fri_Me_LeoWeird
                Maya: You noticed too. Okay. I'm not imagining it. | id=Fri_Maya_NotImagining
            * Me: Maybe he's just nervous about going back. | id=Fri_Me_Nervous menu="Maybe he's just nervous."
                Maya: Maybe. He loved that boathouse more than any of us. | id=Fri_Maya_Loved
        Nora: Reminder. Seven o'clock. I have filled the tank, checked the tyres and downloaded the map of the lake road, in case. | id=Fri_Nora_Reminder date=h21m10
        Nora: Sam has sent me a playlist. I have not opened it. I will not open it. | id=Fri_Nora_Playlist
        Sam: i'm bringing the good torch. the one that does SOS. i have never needed SOS. there's a first time for everything | id=Fri_Sam_Torch
        Maya: Early night. Tomorrow, the lake <sprite name=emoji/house> | id=Fri_Maya_EarlyNight
        Zodirid: Zodirid here. A gift for Saturday: <price-tag>Chapter01EndGift</price-tag> gold kisses. | id=Zodirid_NightGift no_delay
        do AddToHardCurrency("Chapter01EndGift", "chapter01_end"); SaveGame()
        do CheckIfRVAvailable()
        if player.rvadavailable
            Zodirid: Zodirid here. Watch a short video and I'll add gold kisses for the road. | id=Zodirid_OfferVideo no_delay
            do AdPresented("EndChapterReward")
            choice
                * Me: Watch the video | id=Me_WatchVideo never_sent
                    do PlayAdFromFlow("EndChapterReward")
                * Me: Not now | id=Me_NoVideo never_sent
        -> Interlude_01
