# A story naming a photo the photo folder does not have, one with a path in its name, and one that
# the story does not describe (missing_photo.loc describes the others).
package Photos
entity Leo "Leo" lines=NPC

flow Photos
    Leo: Look at this | picture=lake_photo
    Leo: And this | picture=not_drawn_yet
    Leo: Sneaky | picture=../secret
    Leo: Guess what it shows | picture=window_closeup
