# roster from /etc/cron.d: the file lists of the board in /srv/bbs, written every night at 03:15
# as the board's owner bbs, the sixth field. Copy this file to /etc/cron.d/roster: cron skips
# names there with a dot in them, and files that are not root's or that the group or others may
# write (root's with mode 0644 is right). The entries are those of roster.crontab with the user
# between the time and the command.
# cron runs it with PATH=/usr/bin:/bin, which may lack the directory roster is in: the entries
# name roster by its full path, the one it was installed at.
# The screen texts of the last run are kept in roster.log in the board's directory. cron mails
# whatever the entry writes to the user of the entry (or to MAILTO=, set above the entries);
# after a run that fails the entry writes roster's exit code.
15 3 * * * bbs cd /srv/bbs && /usr/bin/roster /N:-7 >roster.log || echo $?

# The same with the new-since date worked out by date(1). cron ends the command at the first %
# and sends the rest to its standard input, so every % must be written \% (cron takes the
# backslash away):
# 15 3 * * * bbs cd /srv/bbs && /usr/bin/roster "$(date -d '7 days ago' +/N:\%m/\%d/\%Y)" >roster.log || echo $?
