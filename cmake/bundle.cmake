# cmake -DSRC=<resources> -DDST=<bundle resources> -P bundle.cmake: copies the bundle's
# resources next to the programs, without the word list the build turns into english.db.
file(COPY ${SRC}/ DESTINATION ${DST} PATTERN english.tsv EXCLUDE PATTERN .gitkeep EXCLUDE)
file(REMOVE ${DST}/english.tsv ${DST}/.gitkeep)
