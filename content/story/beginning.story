# The beginning: one November night, a photo of the lake house, and a plan for Saturday.
package Beginning
start Beginning

flow Beginning
    dialogue Welcome
        ZodiridPage: Hi, I'm Zodirid. I'll keep you company while your friends write. | id=Zodirid_Welcome tuto=Welcome
        choice
            * MeToZodirid: Nice to meet you! | id=Zodirid_Welcome_Answer
            * MeToZodirid: A chatbot? Fine, you can stay. | id=Zodirid_Welcome_Doubt menu="A chatbot? Fine."
        ZodiridPage: First things first: what should your friends call you? | id=Zodirid_AskName tuto=ChooseName
        do AnalyticsNameChosen(); UnlockAchievement("name")
        ZodiridPopup: Nice to meet you, <Player>! Tip: hold a reply for a moment to send it. | id=Zodirid_TipHold
        ZodiridPopup: A welcome gift: <price-tag>PremiumChoice01Gift</price-tag> gold kisses. Spend them on a premium reply, or keep them to skip a wait. | id=Zodirid_WelcomeGift
        do AddToHardCurrency("PremiumChoice01Gift", "welcome_gift")

    dialogue Maya_Night
        Maya: Hey <Player>, you still up? | id=Maya_Hey ai=2-3
        Maya: I need to show you something. | id=Maya_Show
        choice
            * Me: Always. What's going on?
                Maya: Remember the lake house? <sprite name=emoji/house> | id=Maya_Remember
            * Me: Barely. It's late, Maya... | menu="Barely."
                Maya: I know, I know. It's about the lake house. | id=Maya_Sorry
        Maya: Someone posted this an hour ago. | id=Maya_Photo picture=lake_photo seen
        Thought: That's our dock. Nobody's been there in years. | id=Thought_Dock
        Zodirid: Zodirid here. A photo can hide a lot: look at the window. | id=Zodirid_Window no_delay
        Maya: I zoomed in. Tell me you see it too. | id=Maya_Zoom picture=window_closeup
        hub Maya_Checkin
        Maya: Still there? | id=Maya_StillThere skip=Maya_Back
        Me: Sorry, Leo is texting me too. | id=Me_LeoToo
        -> Leo_Night

    dialogue Maya_Later
        Maya: There you are! So, about Saturday... | id=Maya_Back date=m38
        Maya: Mum is selling the house. This might be the last time any of us sees it. | id=Maya_LastChance
        Maya: Ada always said the house keeps its secrets "where the light comes in". I never knew what she meant. | id=Maya_LightComesIn
        Maya: I'm putting everyone in one chat. | id=Maya_Group
        -> Crew_Plan

    dialogue Leo_Night
        Leo: hey. are you talking to Maya right now? | id=Leo_Hey ai=1.5 date=m21
        Leo: I have to tell you something about the lake house before she does | id=Leo_Confess never_sent ai=2-3
        Leo: never mind | id=Leo_NeverMind ai=0.5-1
        Thought: He typed for ages. What was that about? | id=Thought_Leo seen
        choice
            * Me: Leo, what were you about to say? | conversant=Leo
                Leo: nothing. it can wait till Saturday | id=Leo_Wait
            * Me: Maya, hold on, Leo is acting weird. | conversant=Maya
                Maya: He's always weird <sprite name=emoji/eye_roll> | id=Maya_Weird ai=40-25
            * Me: I'll ask him later. | never_sent
        Me: Give me two minutes. | id=Me_TwoMinutes conversant=Maya
        -> Maya_Checkin

    dialogue Crew_Plan
        Friends: (the group chat opens) | id=Crew_Open
        Maya: Everyone, look at the photo I sent <Player>. | id=Crew_Maya date=m44
        Nora: That's the dock. So what? Someone went swimming. | id=Crew_Nora ai=70-20
        Leo: in November? | id=Crew_Leo ai=1-2
        Sam: I'm in. Road trip Saturday? <sprite name=emoji/car> | id=Crew_Sam ai=90-15
        do AnalyticsPremiumChoicePresented("crew_cabin", "PremiumChap08Price")
        choice
            * Me: Count me in.
                Maya: Yes!! | id=Crew_Yes
            * Me: Only if Nora drives. | menu="Nora drives."
                Nora: Fine. But we leave at 7. | id=Crew_NoraDrives
            * Me: I'll rent us the cabin next door. With a hot tub. | id=Crew_Cabin price=PremiumChap08Price menu="I'll rent the cabin next door."
                Sam: A HOT TUB. <Player> you legend | id=Crew_CabinSam ai=20-10
                Maya: Best idea anyone has had all year <sprite name=emoji/heart_eyes> | id=Crew_CabinMaya
        Zodirid: Zodirid noticed: Leo hasn't said a word since. | id=Zodirid_Quiet
        Nora: <sprite name=emoji/cold> <sprite name=emoji/wave> | id=Crew_NoraEmoji
        do GroupedConversationFinished(); SaveGame()

    dialogue Morning
        Nora: Morning. Leo called me at 3am. He sounded scared. | id=Nora_Morning date=d1h8m12
        Thought: Scared of what? | id=Thought_Scared no_delay
        choice
            * Me: What did he say?
                Nora: Just "don't let Maya go inside". | id=Nora_Inside seen
            * Me: Did you call him back? | menu="Call back?"
                Nora: Straight to voicemail. | id=Nora_Voicemail
        Nora: See you Saturday, <Player>. | id=Nora_Bye
        Zodirid: You made it through the night. Zodirid's gift: <price-tag>Chapter01EndGift</price-tag> gold kisses. | id=Zodirid_NightGift no_delay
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
