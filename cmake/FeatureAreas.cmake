# The feature areas in one stack, lowest first. An area includes only the areas below it,
# and only their doors (domain/ and application/): the screens of a flow that uses several
# areas sit in an area above them, and a lower area that needs a higher one declares a
# provider that the higher area or the app binds. A new area takes its place here.
set(ORVANEL_FEATURE_AREAS
    auth
    restaurant
    catalog
    users
    orders
    printing
    reservations
    payment
    customers
    ordering
    workspace
    boards
    general_settings
)
# What another area may include of an area.
set(ORVANEL_AREA_DOORS domain application)
