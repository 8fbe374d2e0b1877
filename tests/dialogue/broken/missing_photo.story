# A story naming a photo the photo folder does not have, and one with a path in its name.
package Photos
entity Leo "Leo" lines=NPC

flow Photos
    Leo: Look at this | picture=lake_photo
    Leo: And this | picture=not_drawn_yet
    Leo: Sneaky | picture=../secret
