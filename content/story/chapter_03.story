# Chapter 3: Sunday evening in Ada's attic. A box of letters to someone called T. that were never
# posted, a second group chat without Maya, and, after midnight, a text from the man in the window.
package Chapter_03
# Lines of the first outline of this chapter, for saves made with it.
renamed Ch3_Leo_NotHere -> Ch3_Leo_NotMine
renamed Ch3_Tomas_SheWrote -> Ch3_Tomas_Letters
renamed Ch3_Tomas_Moment -> Ch3_Tomas_Forgive

flow Chapter_03
    Chapters: Sunday evening. Ada's attic has been waiting five summers. | id=Interlude_03 chapter=3 menu="Ada's Letters"
    do AnalyticsStepReached("300_Chapter03Started")

    dialogue Ch3_Attic
        Maya: Okay, don't be mad. While you were all unpacking for the week, I went up to the attic. Alone. In the dark. | id=Ch3_Maya_Attic date=h17m45
        Maya: Remember the third key on Grandma's ring, the one I could never place? It's the ATTIC. It's been locked since the funeral. | id=Ch3_Maya_ThirdKey
        Maya: There's a box under Grandma's sewing table and it's FULL of letters!! <sprite name=emoji/scream> | id=Ch3_Maya_Box
        Maya: Look at them. Dozens. All in her handwriting. | id=Ch3_Maya_BoxPhoto picture=attic_letters seen
        Maya: Every single one starts with "Dear T." Like the postcard!! And not one of them was ever posted. | id=Ch3_Maya_DearT
        Thought: T again. And Leo's "he" this morning. | id=Ch3_Thought_Quiet
        choice
            * Me: An old boyfriend? Go, Ada! | id=Ch3_Me_Boyfriend menu="An old boyfriend?"
                Maya: GRANDMA. Scandal!! <sprite name=emoji/heart_eyes> No wait, it's not like that, listen... | id=Ch3_Maya_Scandal
            * Me: Read me one. | id=Ch3_Me_ReadOne
                Maya: Okay. Deep breath. This is the last one in the box. | id=Ch3_Maya_Breath
        Maya: "The stove is lit and the summer kids are on the dock again. I set a place for you at dinner. I always do. You know where the light comes in. — A." | id=Ch3_Maya_Reads
        Maya: Where the light comes in?? That's her saying! What does that even MEAN | id=Ch3_Maya_Meaning
        Maya: And listen to this one. "Your boat is in the boathouse and your coat is still on its hook. I will not move them." | id=Ch3_Maya_Coat
        Maya: His boat. His coat. T. LIVED here, <Player>. Before us. | id=Ch3_Maya_Lived
        Maya: One more. It's from the summer Sam fell off the dock. "The summer kids are loud and kind and they eat everything. You would like them. You would pretend not to." | id=Ch3_Maya_Loud
        choice
            * Me: She wanted him to meet us. | id=Ch3_Me_MeetUs
                Maya: Every summer. In every letter. And he never came. | id=Ch3_Maya_NeverCame
            * Me: "Eat everything" is fair. | id=Ch3_Me_EatEverything menu="That's fair."
                Maya: It's Sam. It's specifically Sam. | id=Ch3_Maya_SpecificallySam
        Maya: There are pressed flowers in some of them. Cornflowers. She grew them by the boathouse door, and I never knew why there, of all places. | id=Ch3_Maya_Cornflowers
        Maya: Oh and THIS was in the box too. | id=Ch3_Maya_AndThis
        Maya: Us!! The summer we were fourteen!! Look at Sam's HAIR <sprite name=emoji/sweat_smile> | id=Ch3_Maya_CrewPhoto picture=crew_summer
        Maya: On the back she wrote: "The summer kids. Keep the light on for them, T." | id=Ch3_Maya_Back
        Thought: Someone has been keeping a light on. The stove, the mug, the boathouse. | id=Ch3_Thought_Light
        Me: Coming up. Don't touch anything else. | id=Ch3_Me_ComingUp
        Maya: Too late, I've touched EVERYTHING | id=Ch3_Maya_TooLate

    dialogue Ch3_NotMaya
        Nora: Check your chats. I made a new one. Don't open it near Maya. | id=Ch3_Nora_NewChat date=h18m30
        NotMaya: (Nora opens a chat without Maya) | id=Ch3_NotMaya_Open
        Nora: Rules. Maya doesn't see this chat. Nobody lies in this chat. | id=Ch3_Nora_Rules
        Sam: A SECRET CHAT. I feel like a spy <sprite name=emoji/camera> | id=Ch3_Sam_Spy
        Sam: also unrelated but who ate the rest of the bread. it wasn't even OUR bread | id=Ch3_Sam_Bread
        Nora: That's the point, Sam. A warm stove. A clean mug. Bread nobody bought. Footprints from the boathouse. A postcard over a bed. | id=Ch3_Nora_Facts
        Nora: That isn't a ghost. That's a tenant. | id=Ch3_Nora_Tenant
        Nora: Leo. You took a bus rather than sit in a car with us for three hours, and the first thing you did here was knock on Ada's door. Talk. | id=Ch3_Nora_Talk
        Leo: i found him here last spring | id=Ch3_Leo_Draft never_sent ai=3-2-4
        Leo: its not my secret | id=Ch3_Leo_NotMine ai=2-1
        Sam: LEO. | id=Ch3_Sam_Leo
        Thought: He typed for a full minute again, and sent four words. | id=Ch3_Thought_Typing
        choice
            * Me: Leo, whatever it is, we're on your side. | id=Ch3_Me_Side menu="We're on your side."
                do AnalyticsChoiceMade("ch3_notmaya", "side")
                Leo: thanks | id=Ch3_Leo_Thanks ai=2
                Leo: give me one day. then everyone knows. promise | id=Ch3_Leo_OneDay
            * Me: We tell Maya. Today. | id=Ch3_Me_TellToday menu="We tell Maya today."
                do AnalyticsChoiceMade("ch3_notmaya", "tell")
                Nora: Agreed. It's her family's house. | id=Ch3_Nora_Agreed
                Leo: please. one day. its not what you think | id=Ch3_Leo_Please ai=2-2
        Nora: One day. Then I tell her myself. | id=Ch3_Nora_Deadline
        Nora: And for the record, Leo: fifty-eight seconds of typing for four words. I timed it. | id=Ch3_Nora_Timed
        Nora: Theories, for the list. Sam? | id=Ch3_Nora_Theories
        Sam: a secret husband. a pirate. a secret pirate husband | id=Ch3_Sam_Pirate
        Nora: Noted. Under "no". | id=Ch3_Nora_Noted
        Nora: My theory, for the record. Someone with a key, Ada's habits and Ada's radio station, who was here before the photo. Someone who belongs here more than we do. | id=Ch3_Nora_Theory
        Sam: that's the saddest theory. i hate it. i think it's right | id=Ch3_Sam_Saddest
        Sam: meanwhile I'm making dinner. DETECTIVE DINNER | id=Ch3_Sam_Lunch
        do GroupedConversationFinished(); SaveGame()

    dialogue Ch3_Evening
        Sam: DINNER IS SERVED. Pasta à la "whatever was in the cupboard" | id=Ch3_Sam_Dinner date=h19m40
        Sam: ok real question. is Leo ok? he put salt in his tea | id=Ch3_Sam_Question
        choice
            * Me: He's scared of something. Keep an eye on him. | id=Ch3_Me_EyeOnLeo menu="Keep an eye on him."
                Sam: on it. Sam the bodyguard <sprite name=emoji/thumbs_up> | id=Ch3_Sam_Bodyguard
            * Me: He's Leo. He'll talk when he's ready. | id=Ch3_Me_Ready menu="He'll talk when he's ready."
                Sam: true. it took him three weeks to say he liked my haircut | id=Ch3_Sam_Haircut
        Sam: and now he keeps looking at the boathouse. all yesterday he wouldn't look at it. now he can't stop | id=Ch3_Sam_Looking
        Sam: also the boathouse light is on again. I'm not going out there. I'm eating pasta | id=Ch3_Sam_BoathouseLight
        Sam: and Leo just took a plate out "for the birds". the birds are getting MEATBALLS | id=Ch3_Sam_Birds
        Sam: he came back without the plate. the birds have kept the PLATE, <Player> | id=Ch3_Sam_Plate
        Sam: also i found Ada's card deck in the sideboard. it has FIVE jokers. she wasn't cheating. she had a SYSTEM | id=Ch3_Sam_Jokers

    dialogue Ch3_Call
        Maya: Mum called back. Not a word about T. Just that the agent is bringing the buyers on Tuesday at nine. TUESDAY. | id=Ch3_Maya_Tuesday date=h21m15
        Maya: She wants the keys back and the house "empty and clean". Like Grandma was never here. Like WE were never here. | id=Ch3_Maya_Empty
        Maya: I've read forty letters. She wrote to T. every summer for eleven years. The lake, the stove, us. Never his name. Never why he left. | id=Ch3_Maya_Forty
        choice
            * Me: Then we have until Tuesday to find out. | id=Ch3_Me_TwoDays
                Maya: THIS is why you're my favourite. Don't tell the others | id=Ch3_Maya_Favourite
            * Me: Maybe it's time to let the house go, Maya. | id=Ch3_Me_LetGo menu="Maybe it's time to let go."
                Maya: Maybe. Not yet though. Not before I know who T. is. | id=Ch3_Maya_NotYet
        Maya: One of them is about a boy who taught himself to sail on this lake at nine and scared her to death. She wrote: "I still look for your sail." | id=Ch3_Maya_Sail
        Maya: And in another: "I planted the cornflowers again. You said they were the only flower the colour of the lake." | id=Ch3_Maya_LakeColour
        choice
            * Me: Tomorrow we ask Leo straight out. | id=Ch3_Me_AskLeo menu="We ask Leo tomorrow."
                Maya: Leo? What does Leo have to do with it? | id=Ch3_Maya_WhatLeo
                Thought: I should have kept my mouth shut. | id=Ch3_Thought_Shut
            * Me: Whoever T. is, Ada never stopped waiting. | id=Ch3_Me_NeverStopped menu="Ada never stopped waiting."
                Maya: Never. Eleven summers of setting a place at dinner. I'm going to cry into the letters. | id=Ch3_Maya_Cry
        Maya: I'm going through the rest of the box tonight. Bring tea. Bring Sam's biscuits. Bring your brain. | id=Ch3_Maya_Tea
        do AnalyticsStepReached("305_SundayEvening")

    # Monday 00:40: the man in the window writes.
    dialogue Ch3_Stranger
        Tomas: You do not know me. I am the one in the window. | id=Ch3_Tomas_First date=d1h0m40 ai=3-2
        if player.suspicion >= 2
            Tomas: Leo tells me you take me for a squatter, and that you spoke of the police. You are not wrong to be careful. I only ask you to hear me first. | id=Ch3_Tomas_Careful
        if player.trust >= 3
            Tomas: Leo tells me you were glad I had somewhere warm. I have thought about that all evening. | id=Ch3_Tomas_Warm
        Tomas: I am not here to frighten anyone. I have watched the five of you on that dock for many summers, from further away than you would think. | id=Ch3_Tomas_Watched ai=4
        Tomas: Please do not tell Maya yet. I would like to be the one who does. — T. | id=Ch3_Tomas_Please
        Thought: T. Like the postcard. Like the letters. | id=Ch3_Thought_T
        choice
            * Me: Are you the T in Ada's letters? | id=Ch3_Me_AreYouT menu="Are you the T in the letters?"
                do AnalyticsChoiceMade("ch3_tomas", "letters")
                Tomas: Letters? | id=Ch3_Tomas_Letters ai=6
                Tomas: I have one postcard. I found it in the kitchen drawer in March, and I have slept under it since. | id=Ch3_Tomas_OnePostcard
                Me: There's a box of them in the attic. Forty. All to "Dear T." | id=Ch3_Me_Forty
                Tomas: Forty. | id=Ch3_Tomas_FortyEcho ai=8
                Tomas: Forgive me. Give me a moment. | id=Ch3_Tomas_Forgive ai=6-2
            * Me: Who are you? How do you have my number? | id=Ch3_Me_WhoAreYou menu="Who are you?"
                do AnalyticsChoiceMade("ch3_tomas", "who")
                Tomas: Leo gave it to me. He says you are the one who listens. | id=Ch3_Tomas_Listens
                Tomas: And you are right to ask. A man who hides in a boathouse owes you his name first. | id=Ch3_Tomas_OweName
        Tomas: My name is Tomas. Ada was my mother. | id=Ch3_Tomas_Name ai=5
        Thought: Ada's son. Maya's family has never said his name. Not once. | id=Ch3_Thought_Son
        Tomas: Maya's mother is my sister. She has every reason to be angry with me, and I have no right to this house. That is why I hid. | id=Ch3_Tomas_Sister
        Tomas: I was the one who left, and she was the one who stayed and looked after our mother. Eleven years is a long time to be the one who stayed. | id=Ch3_Tomas_Stayed
        Tomas: I am writing from the boathouse, by the lantern. I know this is a strange way to meet. I have had eight months to think of a better one, and I have not. | id=Ch3_Tomas_Strange
        choice
            * Me: I won't tell her. But you tell her soon. | id=Ch3_Me_Promise_Wait menu="I'll wait. Tell her soon."
                do player.trust += 1; AnalyticsChoiceMade("ch3_tomas_promise", "wait")
                Tomas: Thank you. Tomorrow I will explain everything to you first, and then to her. | id=Ch3_Tomas_ThankWait
                Zodirid: Zodirid noticed: Tomas will remember that you gave him the chance. | id=Ch3_Zodirid_Chance no_delay
            * Me: I won't lie to Maya if she asks me. | id=Ch3_Me_NoLie menu="I won't lie to Maya."
                do AnalyticsChoiceMade("ch3_tomas_promise", "no_lie")
                Tomas: No. You should not. I would think less of you if you did. | id=Ch3_Tomas_ThinkLess
                Tomas: Then I must be quick, and braver than I have been. | id=Ch3_Tomas_Quick
        Tomas: It is late, and this is a great deal to put in a telephone. I will explain in daylight. Goodnight. — T. | id=Ch3_Tomas_Goodnight
        Leo: he texted you didnt he | id=Ch3_Leo_Texted date=m52 ai=1-1
        Leo: i wanted to tell you on thursday night. i typed it like ten times | id=Ch3_Leo_November never_sent ai=4-3
        Leo: sorry | id=Ch3_Leo_Sorry ai=1
        choice
            * Me: You kept a promise. I get it. | id=Ch3_Me_Promise
                Leo: he needed someone. nobody else came | id=Ch3_Leo_Nobody
            * Me: You should have told us, Leo. | id=Ch3_Me_ShouldHave menu="You should have told us."
                Leo: i know | id=Ch3_Leo_IKnow ai=3
                Leo: i know. tomorrow everyone knows. i mean it this time | id=Ch3_Leo_MeanIt
        Zodirid: Zodirid here. It's one in the morning and you have a new contact. Sleep. I'll keep watch. | id=Ch3_Zodirid_Sleep no_delay
        do AnalyticsStepReached("310_TomasRevealed"); SaveGame()
        -> Interlude_04
