#!/usr/bin/perl
# Net::SNPP::Server on 127.0.0.1:PORT for the paging tests. Every client is
# served in turn; each command line is printed as "CMD <line>", each new
# client as "CLIENT", each page as "PAGE-DONE <pager>|<message>" (the
# message's line ends as "\n"). Any pager id is accepted.
use strict;
use warnings;
use Net::SNPP::Server;

$| = 1;
my $port = shift @ARGV or die "usage: snpp_peer.pl PORT\n";
my $server = Net::SNPP::Server->new(Port => $port, BindTo => '127.0.0.1');
$server->callback('validate_pager_id', sub { return $_[0]; });
$server->callback('write_log', sub {
    my ($level, @text) = @_;
    my $line = join(' ', @text);
    print "CLIENT\n" if $line eq 'client connected';
    print "CMD $1\n" if $line =~ /^processing command '(.*)'$/s;
});
$server->callback('process_page', sub {
    my ($pgr, $page, $results) = @_;
    my $mess = $page->{mess};
    $mess =~ s/\n/\\n/g;
    print "PAGE-DONE $pgr->[0]|$mess\n";
    return 1;
});
print "READY\n";
while (my $client = $server->client()) {
    $server->handle_client($client);
    close($client);
}
